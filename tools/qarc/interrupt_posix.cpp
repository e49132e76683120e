// interrupt_posix.cpp — the signal that stopped the run, set by the handler, read between reader steps.
#include "tools/qarc/interrupt.h"

#include <csignal>
#include <initializer_list>

namespace qarc {
namespace {

// Written in the handler while the main code reads it, so its type is one that a signal cannot
// catch half written.
volatile std::sig_atomic_t g_signal = 0;

void OnSignal(int signal) {
    // The first signal stays: SIGTERM after Ctrl-C still ends the run with 130.
    if (g_signal == 0) g_signal = signal;
}

}  // namespace

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(s, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int s : {SIGPIPE, SIGXFSZ}) sigaction(s, &ignore, nullptr);
}

bool InterruptRequested() { return g_signal != 0; }

void RequestStop(int signal) {
    if (g_signal == 0) g_signal = signal;
}

int StopSignal() { return g_signal; }

// With nothing recorded it counts as SIGINT, 128 + 2 = 130, never a bare 128.
int InterruptExitCode() { return 128 + (g_signal != 0 ? static_cast<int>(g_signal) : SIGINT); }

}  // namespace qarc
