// volume_stream.h — the one buffered input over an archive's volumes, with its sticky status.
// Joins the first volume and the numbered continuation volumes into one logical byte stream.
#pragma once

#include <cstdint>

#include "archive/status.h"
#include "decoder/byte_source.h"

namespace VolumeStream {

constexpr int kMaxPathLength = 255;      // longer archive paths are refused with ARC_NO_MEMORY
constexpr int kBufferSize = 16384;       // halves in steps of 2048 when memory is short
constexpr int kBufferStep = 2048;

// Opens the first volume and primes the bit register with the stream as its source. The result is in
// Status().
void Open(const char* path);
// Closes the current volume (announcing it) and frees the buffer. Status() is kept.
void Close();
ArchiveStatus Status();
// Releases the buffer and the open volume without notifications (an opening never closed).
void Abandon();

// The stream as the decoder sees it: its buffered bytes, refills and volume switches (with their
// notifications) when they run out, and the sticky status.
ByteSource& Source();

// The next byte of the logical stream; 0 once the status is set.
inline uint8_t FetchByte() { return Source().Fetch(); }

// Size of the buffer that Open obtained (for tests).
int32_t BufferSize();
// Path of the current volume (for tests and tools). While the retry question 21 is asked, the owner
// may point the text pointer it receives at another path (at most 255 bytes): the stream then tries
// that path, and names the volumes after it from it.
const char* CurrentPath();
// Number of the volume being read (1 = the first), or 0 before an opening.
int32_t CurrentVolumeNumber();

}  // namespace VolumeStream
