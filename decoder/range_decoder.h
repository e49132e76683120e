// range_decoder.h — the arithmetic decoder over 16-bit bounds; its code value lives in the bit register.
#pragma once

#include <cstdint>

#include "decoder/frequency_model.h"

struct DecoderContext;

struct RangeDecoder {
    uint16_t low;
    uint16_t high;
    uint32_t cumLow;
    uint32_t cumHigh;
    uint32_t cumTotal;

    void Reset() {
        low = 0;
        high = 0xFFFF;
    }
};

// Decodes one symbol of model with the context's range decoder and bit register, narrows the
// interval and adapts the model.
int DecodeSymbol(DecoderContext& context, FrequencyModel& model);

#ifdef QUILLON_TEST_SEAMS
// Steps of DecodeSymbol, exposed for tests (in test builds only).
int16_t Target(const DecoderContext& context);
void Narrow(DecoderContext& context);
#endif
