// decoder_context.h — everything one decoding needs between two calls: the bit register and its
// source, the range decoder, the window with its models and counters, the progress countdown and
// where notifications go. Any number of contexts may live at once, each driven by one thread at a
// time; the engine keeps no other mutable state.
#pragma once

#include <cstdint>

#include "decoder/bit_register.h"
#include "decoder/frequency_model.h"
#include "decoder/hooks.h"
#include "decoder/range_decoder.h"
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
    FrequencyModel literalModels[4];  // by quarter of the byte range
    FrequencyModel lengthModel;       // length slot of a long match
    FrequencyModel longMatchPositions;
    FrequencyModel match3Positions;
    FrequencyModel match4Positions;
};

}  // namespace WindowDecoder

struct DecoderContext {
    DecoderContext() = default;
    // Frees the window (WindowDecoder::Free).
    ~DecoderContext();
    DecoderContext(const DecoderContext&) = delete;
    DecoderContext& operator=(const DecoderContext&) = delete;

    BitRegister bits;
    RangeDecoder range{};
    WindowDecoder::State window{};
    // Counts selector symbols across entries (and, in one context, across archives): a progress
    // notification every 2048th.
    uint16_t progressCountdown = 2048;
    // Salvage: flush at least every kSalvageFlushBytes (window_decoder.h), so that when the input
    // fails or turns out damaged, all but the last few KiB of what was decoded from real input has
    // reached the sink already. Off by default: more flushes mean more notifications.
    bool salvage = false;
    // Set by the owner before the first opening: every notification goes through them.
    DecoderHooks hooks;
};
