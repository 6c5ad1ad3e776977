// SPDX-License-Identifier: MIT
// Starting where no display can be opened ends with one line on stderr and exit status 1,
// instead of Qt's abort (status 134) after several lines about platform plugins.
#pragma once

#include <optional>
#include <string>

namespace DisplayCheck {

// Why there is no display, told before Qt looks for one: with no platform named in
// QT_QPA_PLATFORM, Qt finds its display through DISPLAY (X11) or WAYLAND_DISPLAY. Takes those
// three variables' values (null when unset); nothing when a display may be there.
std::optional<std::string> MissingDisplay(const char* platform, const char* display,
                                          const char* waylandDisplay);

// What the line says when Qt could not start its platform plugin, from Qt's first reason: for
// Wayland, which display was tried and what to do (Qt's own words name only the plugin); for
// anything else Qt's reason, which names the X display.
std::string FailureReason(const std::string& qtReason, const char* waylandDisplay);

// While one lives, Qt's messages are held back. A fatal one (no platform plugin could start)
// ends the program with "<program>: cannot open a display (<FailureReason>)" and status 1;
// when the guard ends, the held messages are passed on as they came. Make one just before the
// QApplication and end it once the QApplication exists.
class FailureGuard
{
public:
    explicit FailureGuard(const char* program);
    ~FailureGuard();
    FailureGuard(const FailureGuard&) = delete;
    FailureGuard& operator=(const FailureGuard&) = delete;
};

} // namespace DisplayCheck
