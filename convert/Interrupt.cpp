#include "convert/Interrupt.h"

#include <csignal>

namespace Convert::Interrupt {
namespace {

volatile std::sig_atomic_t g_requested = 0;

extern "C" void OnSignal(int)
{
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
