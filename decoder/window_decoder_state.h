// window_decoder_state.h — the window decoder's state (one per decoder context) and the frame around
// every entry, shared by the product's loop and the reference loop so that both run on exactly the
// same window, models and counters, and start and end an entry in one way.
#pragma once

#include <cstdint>
#include <climits>

#include "decoder/frequency_model.h"
#include "decoder/decoder_context.h"
#include "quillon/entry_sink.h"
#include "quillon/status.h"

namespace WindowDecoder {

// Folds count bytes into a running entry checksum.
using ChecksumFold = uint16_t (*)(uint16_t checksum, const uint8_t* bytes, uint32_t count);
// Byte by byte, as the format states it.
uint16_t ChecksumSerial(uint16_t checksum, const uint8_t* bytes, uint32_t count);

// The start of every entry: refuses to run without a window (the status says why), announces
// progress 0 (ARC_CANCELLED when the answer is 0), resets the checksum and sets up the entry's
// counters and first flush. ARC_OK: the loop may run.
ArchiveStatus BeginEntry(DecoderContext& context, quillon::EntrySink* sink, int32_t size, int32_t notifyKind, const char* entryName);

// Writes the pending bytes (announcing them first) and folds them into the checksum with fold: 0, or
// -1 when a write failed.
int32_t Flush(DecoderContext& context, ChecksumFold fold);

// The flush a loop makes when remaining reaches the threshold, with windowPos and remaining up to
// date: the byte source's failure if it has one, ARC_FLUSH_ERROR when a write failed, else ARC_OK.
ArchiveStatus FlushWhenDue(DecoderContext& context, ChecksumFold fold);

// The end of every entry once remaining reached 0 or below: refuses a match that ran past the end,
// flushes the rest, compares the checksum with the stream's and announces progress size.
ArchiveStatus EndEntry(DecoderContext& context, int32_t size, ChecksumFold fold);

}  // namespace WindowDecoder
