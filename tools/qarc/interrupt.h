// interrupt.h — Ctrl-C during extraction: the reader is told to cancel, so that the entry being
// written is removed, instead of the process dying with a partial file.
#pragma once

namespace qarc {

// Installs the handler for SIGINT, SIGTERM and SIGHUP (without restarting reads, so a prompt ends).
void CatchInterrupts();
bool InterruptRequested();

}  // namespace qarc
