// interrupt.cpp — a flag set by the signal handler, read between reader steps.
#include "tools/qarc/interrupt.h"

#include <csignal>
#include <initializer_list>

namespace qarc {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void OnSignal(int) { g_interrupted = 1; }

}  // namespace

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
}

bool InterruptRequested() { return g_interrupted != 0; }

}  // namespace qarc
