// qnmview: shows and plays QNM animations. The whole argument text is the file to open.
#include "core/CommandLine.h"
#include "core/Version.h"
#include "window/Form1.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

int main(int argc, char** argv)
{
    const std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
    const CommandLine::Request request = CommandLine::Parse(arguments);
    // Help and version need no display, so they are answered before Qt looks for one.
    if (request.action == CommandLine::Action::Help) {
        std::fputs(CommandLine::UsageText("qnmview").c_str(), stdout);
        return 0;
    }
    if (request.action == CommandLine::Action::Version) {
        std::fputs(CommandLine::VersionText(Version::kVersion).c_str(), stdout);
        return 0;
    }
    // Qt sees only the program name: every argument belongs to the path, even "-style x".
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // Ties the window to the installed .desktop entry (icon and name in docks and task bars).
    QGuiApplication::setDesktopFileName(QNM_APP_ID);
    QApplication::setWindowIcon(QIcon::fromTheme(QNM_APP_ID, QIcon(":/icon.png")));
    Module1::ViewerState state;
    std::unique_ptr<Form1> form;
    Module1::Main(state, [&] {
        form = std::make_unique<Form1>(state, request.path);
        form->show();
    });
    return QApplication::exec();
}
