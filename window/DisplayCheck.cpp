// SPDX-License-Identifier: MIT
#include "window/DisplayCheck.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace DisplayCheck {
namespace {

bool IsEmpty(const char* value)
{
    return value == nullptr || *value == '\0';
}

struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};

// The handler is a plain function, so what it needs lives here, for one guard at a time.
const char* program = "";
QtMessageHandler previousHandler = nullptr;
std::vector<HeldMessage> held;

QString Reason()
{
    for (const HeldMessage& message : held) {
        if (message.category.startsWith("qt.qpa")) {
            return message.text.trimmed();
        }
    }
    return QStringLiteral("no platform plugin could be started");
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s: cannot open a display (%s)\n", program,
                     FailureReason(Reason().toStdString(), std::getenv("WAYLAND_DISPLAY")).c_str());
        std::fflush(stderr);
        std::_Exit(1); // Qt would abort once the handler returns
    }
    held.push_back({type, context.category, text});
}

} // namespace

std::optional<std::string> MissingDisplay(const char* platform, const char* display,
                                          const char* waylandDisplay)
{
    if (IsEmpty(platform) && IsEmpty(display) && IsEmpty(waylandDisplay)) {
        return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    }
    return std::nullopt;
}

std::string FailureReason(const std::string& qtReason, const char* waylandDisplay)
{
    if (qtReason.find("\"wayland\"") == std::string::npos) {
        return qtReason;
    }
    const std::string x11 = "or set QT_QPA_PLATFORM=xcb and DISPLAY to use X11";
    // Qt says "could not find" when the plugin is not installed, "could not load" when it is
    // but no compositor answered.
    if (qtReason.find("Could not find") != std::string::npos) {
        return "Qt's Wayland plugin is missing: install qt6-wayland, " + x11;
    }
    // libwayland's own default when WAYLAND_DISPLAY is not set.
    const std::string tried = IsEmpty(waylandDisplay) ? "wayland-0" : waylandDisplay;
    return "no Wayland compositor answers at WAYLAND_DISPLAY=" + tried + ": start one, " + x11;
}

FailureGuard::FailureGuard(const char* programName)
{
    program = programName;
    held.clear();
    previousHandler = qInstallMessageHandler(Hold);
}

FailureGuard::~FailureGuard()
{
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    held.clear();
}

} // namespace DisplayCheck
