// window_decoder_state.h — the window decoder's process-wide state and the frame around every entry,
// shared by the product's loop and the reference loop so that both run on exactly the same window,
// models and counters, and start and end an entry in one way.
#pragma once

#include <cstdint>
#include <climits>

#include "decoder/frequency_model.h"
#include "quillon/entry_sink.h"
#include "quillon/status.h"

namespace WindowDecoder {

// Bytes allocated past the window's end, never part of it: the fast loop's 16-byte moves may read
// or rewrite them (with their own values) when a match ends near the end.
constexpr int32_t kWindowSlack = 16;

struct State {
    int32_t status;
    uint8_t* window;
    uint32_t windowPos;
    uint32_t windowMask;
    int32_t windowSize;
    uint32_t flushStart;
    int32_t flushThreshold;
    quillon::EntrySink* sink;  // null: the bytes are only checked
    int32_t remaining;
    int32_t notifyKind;
    const char* entryName;
    uint16_t checksum;
    FrequencyModel selectorModel;
    FrequencyModel literalModels[4];  // by quarter of the byte range
    FrequencyModel lengthModel;       // length slot of a long match
    FrequencyModel longMatchPositions;
    FrequencyModel match3Positions;
    FrequencyModel match4Positions;
};

extern State state;

// Folds count bytes into a running entry checksum.
using ChecksumFold = uint16_t (*)(uint16_t checksum, const uint8_t* bytes, uint32_t count);
// Byte by byte, as the format states it.
uint16_t ChecksumSerial(uint16_t checksum, const uint8_t* bytes, uint32_t count);

// The start of every entry: refuses to run without a window (the status says why), announces
// progress 0 (ARC_CANCELLED when the answer is 0), resets the checksum and sets up the entry's
// counters and first flush. ARC_OK: the loop may run.
ArchiveStatus BeginEntry(quillon::EntrySink* sink, int32_t size, int32_t notifyKind, const char* entryName);

// Writes the pending bytes (announcing them first) and folds them into the checksum with fold: 0, or
// -1 when a write failed.
int32_t Flush(ChecksumFold fold);

// The flush a loop makes when remaining reaches the threshold, with windowPos and remaining up to
// date: the byte source's failure if it has one, ARC_FLUSH_ERROR when a write failed, else ARC_OK.
ArchiveStatus FlushWhenDue(ChecksumFold fold);

// The end of every entry once remaining reached 0 or below: refuses a match that ran past the end,
// flushes the rest, compares the checksum with the stream's and announces progress size.
ArchiveStatus EndEntry(int32_t size, ChecksumFold fold);

}  // namespace WindowDecoder
