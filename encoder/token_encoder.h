// token_encoder.h — codes literals, matches and checksums with the decoder's nine adaptive models, in the
// order the decoder draws them.
#pragma once

#include <cstdint>

#include "decoder/frequency_model.h"
#include "encoder/range_encoder.h"
#include "encoder/slots.h"

namespace encoder {

// Selector symbols.
enum : int { kSelectLiteral0 = 0, kSelectMatch3 = 4, kSelectMatch4 = 5, kSelectLongMatch = 6 };

struct Models {
    FrequencyModel selector;
    FrequencyModel literal[4];  // by quarter of the byte range
    FrequencyModel length;
    FrequencyModel position6;   // long matches
    FrequencyModel position4;   // 3-byte matches
    FrequencyModel position5;   // 4-byte matches

    void Reset(uint32_t windowSize);
};

class TokenEncoder {
public:
    TokenEncoder(uint32_t windowSize, RangeEncoder* coder);

    void Literal(uint8_t byte);
    // length 3..259; offset 1.. within the reach of the kind the length selects.
    void Match(uint32_t length, uint32_t offset);
    void Checksum(uint16_t checksum) { coder_->PutRaw(checksum, 16); }

    const Models& CurrentModels() const { return models_; }
    const MatchReach& Reach() const { return reach_; }

private:
    void Position(FrequencyModel& model, uint32_t offset);

    RangeEncoder* coder_;
    Models models_;
    MatchReach reach_;
};

}  // namespace encoder
