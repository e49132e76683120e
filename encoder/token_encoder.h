// token_encoder.h — codes literals, matches and checksums with the decoder's nine adaptive models, in the
// order the decoder draws them; and the same models followed without coding, for the parsers' prices.
#pragma once

#include <cstdint>

#include "decoder/frequency_model.h"
#include "encoder/range_encoder.h"
#include "encoder/slots.h"

namespace encoder {

// Selector symbols.
enum : int { kSelectLiteral0 = 0, kSelectMatch3 = 4, kSelectMatch4 = 5, kSelectLongMatch = 6 };

// A frequency model and where each of its symbols stands in it, so that coding a symbol needs no
// search: on random bytes the search through 64 entries took a quarter of the encoder's time.
struct IndexedModel {
    FrequencyModel model;
    int firstSymbol = 0;
    uint8_t entryOf[FrequencyModel::kMaxSymbols];

    void Reset(int symbolCount, int first);
    int EntryOf(int symbol) const { return entryOf[symbol - firstSymbol]; }
    // Adapts the model as the decoder does after entry j; entries move only when a rebuild happens.
    void Update(int j) {
        int32_t countdown = model.rescaleCountdown;
        model.Update(j);
        if (model.rescaleCountdown != countdown && model.rescaleCountdown == FrequencyModel::kRebuildInterval)
            RefreshIndex();
    }
    void RefreshIndex();
};

struct Models {
    IndexedModel selector;
    IndexedModel literal[4];  // by quarter of the byte range
    IndexedModel length;
    IndexedModel position6;   // long matches
    IndexedModel position4;   // 3-byte matches
    IndexedModel position5;   // 4-byte matches

    void Reset(uint32_t windowSize);
    // The model adaptations that coding the token would make, without coding it.
    void FollowLiteral(uint8_t byte);
    void FollowMatch(uint32_t length, uint32_t offset);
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
    void Code(IndexedModel& m, int symbol) {
        int j = m.EntryOf(symbol);
        coder_->Code(m.model, j);
        m.Update(j);
    }
    void Position(IndexedModel& model, uint32_t offset);

    RangeEncoder* coder_;
    Models models_;
    MatchReach reach_;
};

}  // namespace encoder
