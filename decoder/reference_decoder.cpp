// reference_decoder.cpp — the decoding loop written as the format reads: one DecodeSymbol per
// modelled symbol, raw bits through the register, matches copied byte by byte.
#include "decoder/reference_decoder.h"

#include "decoder/bit_register.h"
#include "decoder/hooks.h"
#include "decoder/range_decoder.h"
#include "decoder/tables.h"
#include "decoder/window_decoder.h"
#include "decoder/window_decoder_state.h"

namespace WindowDecoder {

namespace {

// Counted in steps of the decoding loop, not in bytes: a literal and a long match each use up one.
constexpr uint16_t kProgressInterval = 2048;

void PutLiteral(DecoderContext& c, FrequencyModel& model) {
    State& s = c.window;
    s.remaining -= 1;
    s.window[s.windowPos] = static_cast<uint8_t>(DecodeSymbol(c, model));
    s.windowPos = (s.windowPos + 1) & s.windowMask;
}

// Source and destination may overlap, so the bytes must go one at a time in ascending order:
// offset 1 with length 4 repeats the last byte four times, which a block copy would not. Both
// positions wrap through windowMask, and the unsigned subtraction lets a source before index 0
// land at the window's end.
void CopyMatch(DecoderContext& c, uint32_t offset, int32_t length) {
    State& s = c.window;
    uint32_t src = (s.windowPos - offset) & s.windowMask;
    for (int32_t i = 0; i < length; ++i) {
        s.window[s.windowPos] = s.window[src];
        s.windowPos = (s.windowPos + 1) & s.windowMask;
        src = (src + 1) & s.windowMask;
    }
}

// The slot must be decoded before the raw bits are read, since it tells how many follow. The final
// 1 makes a zero sum mean the byte just written.
uint32_t DecodeOffset(DecoderContext& c, FrequencyModel& positions) {
    int slot = DecodeSymbol(c, positions);
    return uint32_t(kSlotTables.positionBase[slot]) + c.bits.ReadBits(positionExtraBits[slot]) + 1;
}

void DecodeMatch(DecoderContext& c, int32_t length, FrequencyModel& positions) {
    c.window.remaining -= length;
    CopyMatch(c, DecodeOffset(c, positions), length);
}

// Stream order is length slot, length extra bits, then the offset; reading them in another order
// would lose step with the stream.
void DecodeLongMatch(DecoderContext& c) {
    int lslot = DecodeSymbol(c, c.window.lengthModel);
    int32_t length = kSlotTables.lengthBase[lslot] + static_cast<int32_t>(c.bits.ReadBits(lengthExtraBits[lslot])) +
                     kMinLongMatch;
    DecodeMatch(c, length, c.window.longMatchPositions);
}

}  // namespace

ArchiveStatus DecodeEntryReference(DecoderContext& c, quillon::EntrySink* sink, int32_t size, int32_t notifyKind,
                                   const char* entryName) {
    State& s = c.window;
    const ArchiveStatus begun = BeginEntry(c, sink, size, notifyKind, entryName);
    if (begun != ARC_OK) return begun;
    while (s.remaining > 0) {
        // Runs before the step's symbol is decoded, so the reported count covers finished steps
        // only.
        if (--c.progressCountdown == 0) {
            if (c.hooks.Progress(size - s.remaining, size) == 0) return ARC_CANCELLED;
            c.progressCountdown = kProgressInterval;
        }
        const int selector = DecodeSymbol(c, s.selectorModel);
        switch (selector) {
            case kMatch3: DecodeMatch(c, 3, s.match3Positions); break;
            case kMatch4: DecodeMatch(c, 4, s.match4Positions); break;
            case kLongMatch: DecodeLongMatch(c); break;
            // Any other selector is itself the index of the literal model that decodes the byte.
            default: PutLiteral(c, s.literalModels[selector]); break;
        }
        if (s.remaining <= s.flushThreshold) {
            const ArchiveStatus flushed = FlushWhenDue(c, ChecksumSerial);
            if (flushed != ARC_OK) return flushed;
        }
    }
    return EndEntry(c, size, ChecksumSerial);
}

}  // namespace WindowDecoder
