// Stop signals and SIGPIPE with sigaction(2). See signals.h.
#include <signal.h>

#include <csignal>

#include "platform/signals.h"

namespace fv::platform {
namespace {

// The handler does nothing but store into this flag, which stopSignalled() polls: volatile
// sig_atomic_t is a type a handler may write at any moment. Nothing clears it, so one signal
// counts until the process ends.
volatile std::sig_atomic_t gStopSignalled = 0;

extern "C" void onStopSignal(int) {
    gStopSignalled = 1;
}

}  // namespace

void watchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

bool stopSignalled() {
    return gStopSignalled != 0;
}

void ignoreBrokenPipe() {
    signal(SIGPIPE, SIG_IGN);
}

}  // namespace fv::platform
