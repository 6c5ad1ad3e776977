// SPDX-License-Identifier: MIT
#include "convert/Interrupt.h"

#include "core/OutputFile.h"
#include "core/PartialFiles.h"

#include <csignal>
#include <cstdlib>
#include <string_view>

namespace Convert::Interrupt {
namespace {

volatile std::sig_atomic_t g_requested = 0;

// The first signal asks the conversion to stop at its next step, which removes its temporary
// files; a second one ends the process at once. The outputs are unnamed files until committed,
// but a file replaced with --force is named for a moment, and one on a file system without
// unnamed files is named all along: those names are removed on the way out.
extern "C" void OnSignal(int signal)
{
    if (g_requested != 0) {
        Output::PartialFiles::RemoveAll();
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    g_requested = 1;
}

} // namespace

void Install()
{
    struct sigaction action
    {
    };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal ignored when we started stays ignored: a shell runs background jobs with
        // SIGINT ignored, nohup with SIGHUP ignored, so that Ctrl+C or a hang-up spares them.
        struct sigaction inherited
        {
        };
        if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(signal, &action, nullptr);
    }
    Output::SetStepHook(TestPoint);
    // A write past `ulimit -f` then fails with EFBIG and a message instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
}

bool Requested()
{
    return g_requested != 0;
}

void Check()
{
    if (Requested()) {
        throw Interrupted();
    }
}

int AvCallback(void*)
{
    return Requested() ? 1 : 0;
}

void TestPoint(const char* step)
{
    static const char* const plan = std::getenv("QNM_CONVERT_TEST_SIGNALS");
    if (plan == nullptr) {
        return;
    }
    const std::string_view text(plan);
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || text.substr(0, colon) != step) {
        return;
    }
    std::string_view signals = text.substr(colon + 1);
    while (!signals.empty()) {
        const auto comma = signals.find(',');
        const std::string_view name = signals.substr(0, comma);
        std::raise(name == "TERM" ? SIGTERM : name == "HUP" ? SIGHUP : SIGINT);
        signals = comma == std::string_view::npos ? std::string_view() : signals.substr(comma + 1);
    }
}

} // namespace Convert::Interrupt
