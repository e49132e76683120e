// window_decoder.h — the LZ window decoder: turns symbols into entry bytes, flushes them in runs of
// nearly a window, and checks each entry's 16-bit checksum.
#pragma once

#include <cstdint>

#include "archive/status.h"
#include "decoder/frequency_model.h"
#include "quillon/entry_sink.h"

namespace WindowDecoder {

// Builds the tables, resets the range decoder and the nine models, allocates the window. The result
// is in Status(): the stream's status, or ARC_NO_MEMORY when the window could not be allocated.
void Init(int32_t windowBits);
void Free();
ArchiveStatus Status();

// Decodes the next entry of the stream into sink (null: decoded and checked only); notifyKind is passed to
// the flush notifications; entryName to every notification. Never writes outside the window.
ArchiveStatus DecodeEntry(quillon::EntrySink* sink, int32_t size, int32_t notifyKind, const char* entryName);

// Reference decoder: the straightforward loop, kept to check the fast one against.
ArchiveStatus DecodeEntryReference(quillon::EntrySink* sink, int32_t size, int32_t notifyKind, const char* entryName);

// The fast loop: the same bytes, statuses and notifications in the same order as the reference.
ArchiveStatus DecodeEntryFast(quillon::EntrySink* sink, int32_t size, int32_t notifyKind, const char* entryName);

// Which loop DecodeEntry runs: the fast one unless a test or a benchmark asks for the reference.
enum class Loop { Fast, Reference };
void UseLoop(Loop loop);

}  // namespace WindowDecoder

// Counts selector symbols across entries and archives; a progress notification every 2048th.
extern uint16_t progressCountdown;
