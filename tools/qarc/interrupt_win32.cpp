// interrupt_win32.cpp — Ctrl-C, Ctrl-Break and a closing console window set the flag the run reads
// between steps of the reader and the encoder, as the POSIX signals do.
#include "tools/qarc/interrupt.h"

#include <windows.h>

namespace qarc {
namespace {

volatile LONG g_signal = 0;

BOOL WINAPI OnControl(DWORD event) {
    const LONG signal = event == CTRL_C_EVENT ? SIGINT : event == CTRL_BREAK_EVENT ? 21 : SIGTERM;
    InterlockedCompareExchange(&g_signal, signal, 0);
    // Handled: the run ends by itself once it sees the flag, removing what it had begun.
    return TRUE;
}

}  // namespace

void CatchInterrupts() { SetConsoleCtrlHandler(OnControl, TRUE); }

bool InterruptRequested() { return g_signal != 0; }

void RequestStop(int signal) { InterlockedCompareExchange(&g_signal, signal, 0); }

int StopSignal() { return static_cast<int>(g_signal); }

int InterruptExitCode() { return 128 + (g_signal != 0 ? static_cast<int>(g_signal) : SIGINT); }

}  // namespace qarc
