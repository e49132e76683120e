// interrupt.h — a signal during test or extract stops the run between two steps of the reader, so
// that the entry being written is removed instead of the process dying with a partial file.
#pragma once

#include <csignal>

// Windows has no SIGPIPE; a write to a closed pipe fails with EPIPE there and the run stops as if
// the signal had come, with the same exit status.
#ifndef SIGPIPE
#define SIGPIPE 13
#endif

namespace qarc {

// Catches SIGINT, SIGTERM, SIGHUP and SIGQUIT (without restarting reads, so a prompt ends), and
// ignores SIGPIPE and SIGXFSZ, whose writes then fail with EPIPE and EFBIG instead of killing qarc.
void CatchInterrupts();
bool InterruptRequested();
// Stops the run as the signal would have: for EPIPE on standard output, SIGPIPE.
void RequestStop(int signal);
// The signal that stopped the run, 0 if none.
int StopSignal();
// 128 plus the signal, as a shell reports a process that a signal ended (130 for Ctrl-C).
int InterruptExitCode();

}  // namespace qarc
