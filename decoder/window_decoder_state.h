// window_decoder_state.h — the window decoder's process-wide state, shared by the reference loop and
// the fast loop so that both run on exactly the same window, models and counters.
#pragma once

#include <cstdint>
#include <climits>

#include "decoder/frequency_model.h"
#include "quillon/entry_sink.h"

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
    FrequencyModel literalModels[4];
    FrequencyModel lengthModel;
    FrequencyModel positionModel6;
    FrequencyModel positionModel4;
    FrequencyModel positionModel5;
};

extern State state;

// Where the first flush of an entry of size bytes comes: size - windowSize + 259, computed wide so
// that a damaged size near -2^31 (which ends the entry at once) cannot overflow.
inline int32_t FirstFlushThreshold(int32_t size, int32_t windowSize) {
    const int64_t threshold = int64_t(size) - windowSize + 259;
    return threshold < INT32_MIN ? INT32_MIN : static_cast<int32_t>(threshold);
}

// Folds count bytes into a running entry checksum.
using ChecksumFold = uint16_t (*)(uint16_t checksum, const uint8_t* bytes, uint32_t count);
// Byte by byte, as the format states it.
uint16_t ChecksumSerial(uint16_t checksum, const uint8_t* bytes, uint32_t count);

// Writes the pending bytes (announcing them first) and folds them into the checksum with fold: 0, or
// -1 when a write failed. Both decoding loops flush through this one function.
int32_t Flush(ChecksumFold fold = ChecksumSerial);

}  // namespace WindowDecoder
