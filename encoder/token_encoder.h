// token_encoder.h — codes literals, matches and checksums with the decoder's nine adaptive models, in the
// order the decoder draws them; and the same models followed without coding, for the parsers' prices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// What coding a token asks of the range coder, in order: narrowings by a model's frequencies and raw
// bits. The models are followed here; the range coder can then replay the operations on a thread of
// its own, as it needs nothing else.
class CodingOps {
public:
    void Code(const FrequencyModel& model, int j) {
        ops_.push_back(uint64_t(model.entries[j + 1].cumFreq) | uint64_t(model.entries[j].cumFreq) << 16 |
                       uint64_t(model.entries[0].cumFreq) << 32);
    }
    void PutRaw(uint32_t value, int count) {
        if (count > 0) ops_.push_back(kRaw | uint64_t(count) << 32 | value);
    }

    size_t Size() const { return ops_.size(); }
    std::vector<uint64_t>& Ops() { return ops_; }
    // Runs every operation through coder.
    static void Replay(const std::vector<uint64_t>& ops, RangeEncoder& coder) {
        for (uint64_t op : ops) {
            if ((op & kRaw) != 0)
                coder.PutRaw(uint32_t(op), int((op >> 32) & 63));
            else
                coder.Narrow(uint32_t(op & 0xFFFF), uint32_t((op >> 16) & 0xFFFF), uint32_t((op >> 32) & 0xFFFF));
        }
    }

private:
    static constexpr uint64_t kRaw = uint64_t(1) << 63;
    std::vector<uint64_t> ops_;
};

class TokenEncoder {
public:
    TokenEncoder(uint32_t windowSize, CodingOps* coder);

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

    CodingOps* coder_;
    Models models_;
    MatchReach reach_;
};

}  // namespace encoder
