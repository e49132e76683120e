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

constexpr uint16_t kProgressInterval = 2048;

void PutLiteral(FrequencyModel& model) {
    State& s = state;
    s.remaining -= 1;
    s.window[s.windowPos] = static_cast<uint8_t>(DecodeSymbol(model));
    s.windowPos = (s.windowPos + 1) & s.windowMask;
}

void CopyMatch(uint32_t offset, int32_t length) {
    State& s = state;
    uint32_t src = (s.windowPos - offset) & s.windowMask;
    for (int32_t i = 0; i < length; ++i) {
        s.window[s.windowPos] = s.window[src];
        s.windowPos = (s.windowPos + 1) & s.windowMask;
        src = (src + 1) & s.windowMask;
    }
}

uint32_t DecodeOffset(FrequencyModel& positions) {
    int slot = DecodeSymbol(positions);
    return uint32_t(kSlotTables.positionBase[slot]) + BitRegister::ReadBits(positionExtraBits[slot]) + 1;
}

void DecodeMatch(int32_t length, FrequencyModel& positions) {
    state.remaining -= length;
    CopyMatch(DecodeOffset(positions), length);
}

void DecodeLongMatch() {
    int lslot = DecodeSymbol(state.lengthModel);
    int32_t length = kSlotTables.lengthBase[lslot] + static_cast<int32_t>(BitRegister::ReadBits(lengthExtraBits[lslot])) +
                     kMinLongMatch;
    DecodeMatch(length, state.longMatchPositions);
}

}  // namespace

ArchiveStatus DecodeEntryReference(quillon::EntrySink* sink, int32_t size, int32_t notifyKind, const char* entryName) {
    State& s = state;
    const ArchiveStatus begun = BeginEntry(sink, size, notifyKind, entryName);
    if (begun != ARC_OK) return begun;
    while (s.remaining > 0) {
        if (--progressCountdown == 0) {
            if (pfnArchiveProgress(size - s.remaining, size) == 0) return ARC_CANCELLED;
            progressCountdown = kProgressInterval;
        }
        const int selector = DecodeSymbol(s.selectorModel);
        switch (selector) {
            case kMatch3: DecodeMatch(3, s.match3Positions); break;
            case kMatch4: DecodeMatch(4, s.match4Positions); break;
            case kLongMatch: DecodeLongMatch(); break;
            default: PutLiteral(s.literalModels[selector]); break;
        }
        if (s.remaining <= s.flushThreshold) {
            const ArchiveStatus flushed = FlushWhenDue(ChecksumSerial);
            if (flushed != ARC_OK) return flushed;
        }
    }
    return EndEntry(size, ChecksumSerial);
}

}  // namespace WindowDecoder
