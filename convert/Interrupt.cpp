// SPDX-License-Identifier: MIT
#include "convert/Interrupt.h"

#include <csignal>

namespace Convert::Interrupt {
namespace {

volatile std::sig_atomic_t g_requested = 0;

// The first signal asks the conversion to stop at its next step, which removes its temporary
// files; a second one ends the process at once (the outputs are unnamed files until committed,
// so nothing is left behind either way).
extern "C" void OnSignal(int signal)
{
    if (g_requested != 0) {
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
        sigaction(signal, &action, nullptr);
    }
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

} // namespace Convert::Interrupt
