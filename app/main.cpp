// SPDX-License-Identifier: MIT
// qnmview: shows and plays QNM animations. The whole argument text is the file to open.
#include "core/CommandLine.h"
#include "core/Version.h"
#include "window/DisplayCheck.h"
#include "window/Form1.h"
#include "window/KeyTable.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>

int main(int argc, char** argv)
{
    const std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
    const CommandLine::Request request = CommandLine::Parse(arguments);
    // Help and version need no display, so they are answered before Qt looks for one.
    if (request.action == CommandLine::Action::Help) {
        return CommandLine::WriteOut(
            "qnmview", CommandLine::UsageText("qnmview") + '\n' + KeyTable::HelpText(), stdout,
            stderr);
    }
    if (request.action == CommandLine::Action::Version) {
        return CommandLine::WriteOut("qnmview", CommandLine::VersionText(Version::kVersion), stdout,
                                     stderr);
    }
    if (request.action == CommandLine::Action::Misuse) {
        std::fprintf(stderr, "qnmview: %s\nTry 'qnmview --help'.\n", request.misuse.c_str());
        return 2;
    }
    if (const auto missing =
            DisplayCheck::MissingDisplay(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                                         std::getenv("WAYLAND_DISPLAY"))) {
        std::fprintf(stderr, "qnmview: cannot open a display (%s)\n", missing->c_str());
        return 1;
    }
    // Qt sees only the program name: every argument belongs to the path, even "-style x".
    int qtArgc = 1;
    std::optional<DisplayCheck::FailureGuard> guard(std::in_place, "qnmview");
    QApplication app(qtArgc, argv);
    guard.reset();
    // Ties the window to the installed .desktop entry (icon and name in docks and task bars).
    QGuiApplication::setDesktopFileName(QNM_APP_ID);
    QApplication::setWindowIcon(QIcon::fromTheme(QNM_APP_ID, QIcon(":/icon.png")));
    Module1::ViewerState state;
    std::unique_ptr<Form1> form;
    Module1::Main(state, [&] {
        form = std::make_unique<Form1>(state, request.path, request.raw);
        form->show();
    });
    return QApplication::exec();
}
