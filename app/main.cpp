// qnmview: shows and plays QNM animations. The whole argument text is the file to open.
#include "window/Form1.h"

#include <QApplication>
#include <memory>
#include <string>

namespace {

// The arguments after the program name, joined by single spaces, so an unquoted path with spaces
// arrives whole.
std::string CommandLineText(int argc, char** argv)
{
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            text += ' ';
        }
        text += argv[i];
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string commandLine = CommandLineText(argc, argv);
    // Qt sees only the program name: every argument belongs to the path, even "-style x".
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    Module1::ViewerState state;
    std::unique_ptr<Form1> form;
    Module1::Main(state, [&] {
        form = std::make_unique<Form1>(state, commandLine);
        form->show();
    });
    return QApplication::exec();
}
