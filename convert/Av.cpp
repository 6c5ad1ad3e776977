// SPDX-License-Identifier: MIT
#include "convert/Av.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <new>
#include <utility>

namespace Convert {
namespace {

// Encoders log from their own threads.
std::mutex g_logMutex;
// Holds only the first error line since it was last taken, so the most specific early cause wins
// over later fallout; it is read and written under g_logMutex.
std::string g_firstError;
// Counts grow from the program's start; nothing in this file resets them.
LoggedErrors g_errorCount;

// Installed as FFmpeg's log callback, so it may run on encoder threads. Anything less severe than
// an error (a higher level number) is dropped, and a line longer than the 512-byte buffer is cut
// short by vsnprintf.
extern "C" void RecordLine(void* context, int level, const char* format, va_list arguments)
{
    if (level > AV_LOG_ERROR) {
        return;
    }
    char line[512];
    std::vsnprintf(line, sizeof line, format, arguments);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    // The component that says it: "libx264", "png", "matroska".
    const AVClass* const* item = static_cast<const AVClass* const*>(context);
    if (item != nullptr && *item != nullptr && (*item)->item_name != nullptr) {
        // FFmpeg's log context starts with a pointer to its AVClass, which gives the component
        // name used as the prefix.
        text = std::string((*item)->item_name(context)) + ": " + text;
    }
    // A dynamic category from get_category takes precedence over the class's static one; only
    // decoder lines go to the decoder count.
    const bool decoder =
        item != nullptr && *item != nullptr &&
        ((*item)->get_category != nullptr ? (*item)->get_category(context) : (*item)->category) ==
            AV_CLASS_CATEGORY_DECODER;
    // Formatting happens before the lock; only the shared counters and the first line are touched
    // under it.
    const std::lock_guard lock(g_logMutex);
    ++(decoder ? g_errorCount.decoder : g_errorCount.other);
    if (g_firstError.empty()) {
        g_firstError = text;
    }
}

std::string TakeLogged()
{
    const std::lock_guard lock(g_logMutex);
    // Leaves the stored line empty, so the next error logged becomes the new first line.
    return std::exchange(g_firstError, {});
}

// Codes whose text says nothing a user can act on; the library's own line says more.
bool IsBare(int code)
{
    return code == AVERROR_EXTERNAL || code == AVERROR_UNKNOWN || code == AVERROR_BUG ||
           code == AVERROR_BUG2 || code == AVERROR(EINVAL) || code == AVERROR_INVALIDDATA;
}

} // namespace

std::string AvError(int code)
{
    // The logged line is taken even when it goes unused, so a stale line never attaches to a later
    // error code.
    std::string logged = TakeLogged();
    if (!logged.empty() && IsBare(code)) {
        return logged;
    }
    if (code == AVERROR_EOF) {
        return "the data ends early";
    }
    if (code == AVERROR_EXTERNAL) {
        return "a library FFmpeg uses failed without saying why";
    }
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void RecordAvLog()
{
    // Error level matches the filter in RecordLine.
    av_log_set_level(AV_LOG_ERROR);
    av_log_set_callback(RecordLine);
}

void ForgetAvLog()
{
    // The line is discarded; only the clearing matters.
    TakeLogged();
}

LoggedErrors LoggedErrorCount()
{
    const std::lock_guard lock(g_logMutex);
    return g_errorCount;
}

FramePtr NewFrame()
{
    FramePtr frame(av_frame_alloc());
    if (!frame) {
        throw std::bad_alloc();
    }
    return frame;
}

PacketPtr NewPacket()
{
    PacketPtr packet(av_packet_alloc());
    if (!packet) {
        throw std::bad_alloc();
    }
    return packet;
}

} // namespace Convert
