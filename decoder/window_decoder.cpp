// window_decoder.cpp — set-up of the window decoder, flushing, and the frame around every entry.
#include "decoder/window_decoder.h"

#include <algorithm>

#include "decoder/bit_register.h"
#include "decoder/hooks.h"
#include "decoder/range_decoder.h"
#include "decoder/reciprocal_table.h"
#include "decoder/tables.h"
#include "decoder/window_decoder_state.h"
#include "platform/platform.h"

namespace WindowDecoder {

namespace {

// Below 9 bits a 259-byte match could overwrite bytes not yet written; from 31 bits the size no
// longer fits a signed 32-bit count.
constexpr int32_t kMinWindowBits = 9;
constexpr int32_t kMaxUsableWindowBits = 30;

// Where the next flush comes, for remaining bytes still to decode: once a window less a match is
// pending (remaining - windowSize + 259), or in salvage after kSalvageFlushBytes, whichever is first.
// Computed wide so that a damaged size near -2^31 (which ends the entry at once) cannot overflow.
int32_t NextFlushThreshold(const DecoderContext& context, int32_t remaining) {
    int64_t threshold = int64_t(remaining) - context.window.windowSize + kMaxMatch;
    if (context.salvage) threshold = std::max(threshold, int64_t(remaining) - kSalvageFlushBytes);
    return threshold < INT32_MIN ? INT32_MIN : static_cast<int32_t>(threshold);
}

int32_t WriteOut(DecoderContext& context, uint32_t start, uint32_t count, ChecksumFold fold) {
    State& s = context.window;
    if (count == 0) return 0;
    const uint8_t* bytes = s.window + start;
    if (s.sink != nullptr) {
        if (!s.sink->Write(bytes, count)) {
            s.status = ARC_WRITE_ERROR;
            const char* name = s.entryName;
            context.hooks.Error(ARC_WRITE_ERROR, &name);
            return -1;
        }
    }
    s.checksum = fold(s.checksum, bytes, count);
    return 0;
}

}  // namespace

uint16_t ChecksumSerial(uint16_t checksum, const uint8_t* bytes, uint32_t count) {
    uint32_t c = checksum;
    for (uint32_t i = 0; i < count; ++i) {
        c ^= bytes[i];
        c = ((c << 1) | (c >> 15)) & 0xFFFFu;
    }
    return static_cast<uint16_t>(c);
}

int32_t Flush(DecoderContext& context, ChecksumFold fold) {
    State& s = context.window;
    if (s.flushStart == s.windowPos) return 0;
    context.hooks.Status(s.notifyKind, s.entryName);
    if (s.flushStart < s.windowPos) {
        if (WriteOut(context, s.flushStart, s.windowPos - s.flushStart, fold) != 0) return -1;
    } else {
        // The pending bytes wrap past the end of the window: two runs, in output order.
        if (WriteOut(context, s.flushStart, uint32_t(s.windowSize) - s.flushStart, fold) != 0) return -1;
        if (WriteOut(context, 0, s.windowPos, fold) != 0) return -1;
    }
    s.flushStart = s.windowPos;
    s.flushThreshold = NextFlushThreshold(context, s.remaining);
    return 0;
}

ArchiveStatus BeginEntry(DecoderContext& context, quillon::EntrySink* sink, int32_t size, int32_t notifyKind,
                         const char* entryName) {
    State& s = context.window;
    if (s.window == nullptr) return s.status != ARC_OK ? s.status : ARC_BAD_DATA;
    if (context.hooks.Progress(0, size) == 0) return ARC_CANCELLED;
    s.checksum = 0;
    s.notifyKind = notifyKind;
    s.entryName = entryName;
    s.sink = sink;
    s.remaining = size;
    s.flushStart = s.windowPos;
    s.flushThreshold = NextFlushThreshold(context, size);
    return ARC_OK;
}

ArchiveStatus FlushWhenDue(DecoderContext& context, ChecksumFold fold) {
    State& s = context.window;
    const ArchiveStatus input = context.bits.source->Status();
    if (input != ARC_OK) return s.status = input;
    if (Flush(context, fold) != 0) return s.status = ARC_FLUSH_ERROR;
    return ARC_OK;
}

ArchiveStatus EndEntry(DecoderContext& context, int32_t size, ChecksumFold fold) {
    State& s = context.window;
    if (s.remaining < 0) {
        s.status = ARC_BAD_DATA;
        context.hooks.Error(ARC_BAD_DATA, nullptr);
        return ARC_BAD_DATA;
    }
    // A salvage keeps only bytes decoded from real input: when the input has failed, the pending
    // ones may come from the zeros that follow its end.
    if (context.salvage && context.bits.source->Status() != ARC_OK) return s.status = context.bits.source->Status();
    if (Flush(context, fold) != 0) return s.status = ARC_WRITE_ERROR;
    if (context.bits.ReadBits(16) != s.checksum) {
        s.status = ARC_CHECKSUM_ERROR;
        context.hooks.Error(ARC_CHECKSUM_ERROR, nullptr);
        return ARC_CHECKSUM_ERROR;
    }
    if (context.hooks.Progress(size, size) == 0) return ARC_CANCELLED;
    return ARC_OK;
}

void Init(DecoderContext& context, int32_t windowBits) {
    State& s = context.window;
    FillTotalReciprocals();
    s.status = context.bits.source->Status();
    // A window left by an opening that was never closed is released rather than lost.
    Free(context);
    const int32_t bits = windowBits & 31;
    s.windowSize = bits <= kMaxUsableWindowBits ? int32_t(1) << bits : 0;
    s.windowMask = uint32_t(s.windowSize) - 1;
    s.windowPos = 0;
    const PositionSlotCounts slots = CountPositionSlots(s.windowSize);
    context.range.Reset();
    s.selectorModel.Reset(kSelectorSymbols, 0);
    for (int32_t k = 0; k < kLiteralQuarters; ++k) s.literalModels[k].Reset(64, 64 * k);
    s.lengthModel.Reset(kLengthSlots, 0);
    s.longMatchPositions.Reset(slots.longMatch, 0);
    s.match3Positions.Reset(slots.match3, 0);
    s.match4Positions.Reset(slots.match4, 0);
    if (bits < kMinWindowBits || bits > kMaxUsableWindowBits) {
        if (s.status == ARC_OK) s.status = ARC_BAD_DATA;
        return;
    }
    // A sound stream never copies from before its first byte; zeroed memory keeps damaged ones
    // repeatable, and the system hands out large zeroed blocks without touching every page.
    s.window = static_cast<uint8_t*>(platform::GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<SIZE_T>(s.windowSize + kWindowSlack)));
    if (s.window == nullptr) {
        s.status = ARC_NO_MEMORY;
        return;
    }
}

void Free(DecoderContext& context) {
    State& s = context.window;
    if (s.window != nullptr) {
        GlobalFree(s.window);
        s.window = nullptr;
    }
}

ArchiveStatus Status(const DecoderContext& context) { return context.window.status; }

}  // namespace WindowDecoder

DecoderContext::~DecoderContext() { WindowDecoder::Free(*this); }
