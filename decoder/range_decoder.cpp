// range_decoder.cpp — symbol decoding over 16-bit bounds. Every width, truncation and comparison here
// is part of the stream format.
#include "decoder/range_decoder.h"

#include "decoder/decoder_context.h"

// DecodeSymbol's steps: seen by the tests in test builds, this file's own in all others.
#ifndef QUILLON_TEST_SEAMS
namespace {
#endif

int16_t Target(const DecoderContext& context) {
    const RangeDecoder& rd = context.range;
    uint32_t range = uint32_t(rd.high) - rd.low + 1;
    uint32_t offset = uint32_t(context.bits.Code()) - rd.low + 1;
    return static_cast<int16_t>(static_cast<uint16_t>((offset * rd.cumTotal - 1) / range));
}

void Narrow(DecoderContext& context) {
    RangeDecoder& rd = context.range;
    BitRegister& bits = context.bits;
    uint32_t range = uint32_t(rd.high) - rd.low + 1;
    uint16_t low = rd.low;
    uint16_t high = static_cast<uint16_t>(low + (rd.cumHigh * range) / rd.cumTotal - 1);
    low = static_cast<uint16_t>(low + (rd.cumLow * range) / rd.cumTotal);
    for (;;) {
        if (((low ^ high) & 0x8000) == 0) {
            // Top bits agree: shift.
        } else if ((low & 0x4000) != 0 && (high & 0x4000) == 0) {
            // Underflow: the interval straddles the middle.
            bits.SetCode(static_cast<uint16_t>(bits.Code() ^ 0x4000));
            low &= 0x3FFF;
            high |= 0x4000;
        } else {
            break;
        }
        bits.ShiftCode();
        low = static_cast<uint16_t>(low << 1);
        high = static_cast<uint16_t>((high << 1) | 1);
    }
    rd.low = low;
    rd.high = high;
}

#ifndef QUILLON_TEST_SEAMS
}  // namespace
#endif

int DecodeSymbol(DecoderContext& context, FrequencyModel& model) {
    RangeDecoder& rd = context.range;
    rd.cumTotal = model.entries[0].cumFreq;
    const int16_t target = Target(context);
    // Entry 0 is never compared; the terminator (0) ends the search for every sound target, and the
    // bound keeps even an impossible one inside the model.
    int32_t k = 1;
    while (k < model.symbolCount && static_cast<int16_t>(model.entries[k].cumFreq) > target) ++k;
    const int32_t j = k - 1;
    rd.cumHigh = model.entries[j].cumFreq;
    rd.cumLow = model.entries[j + 1].cumFreq;
    const int symbol = model.entries[j].symbol;
    model.Update(j);
    Narrow(context);
    return symbol;
}
