// token_encoder.h — codes literals, matches and checksums with the decoder's nine adaptive models, in the
// order the decoder draws them; and the same models followed without coding, for the parsers' prices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decoder/frequency_model.h"
#include "encoder/range_encoder.h"
#include "encoder/slots.h"

namespace encoder {

// Selector symbols.
enum : int { kSelectLiteral0 = 0, kSelectMatch3 = 4, kSelectMatch4 = 5, kSelectLongMatch = 6 };

// A frequency model and where each of its symbols stands in it, so that coding a symbol needs no
// search: on random bytes the search through 64 entries took a quarter of the encoder's time.
// The cumulative frequencies live in an array of their own, zero from the terminator on, so that
// raising entries 0..j is a fixed number of vector steps without a data-dependent exit: the entry-by-
// entry loop over the shared model, ended by a mispredicted branch, was the serial coder's largest
// cost on random bytes. The shared model keeps the symbols and does every rescale (its frequencies are
// brought up to date for it), so the adaptation stays the decoder's to the bit.
struct IndexedModel {
    static constexpr int kSlots = 72;  // 64 entries, the terminator, and zeros to a multiple of 8

    alignas(16) uint16_t cum[kSlots];
    FrequencyModel model;  // symbols by entry; its frequencies are current only inside Rescale
    int firstSymbol = 0;
    int lanes = 0;  // groups of 8 entries that can take the increment
    uint8_t entryOf[FrequencyModel::kMaxSymbols];

    void Reset(int symbolCount, int first);
    int EntryOf(int symbol) const { return entryOf[symbol - firstSymbol]; }
    int SymbolCount() const { return model.symbolCount; }
    int SymbolAt(int j) const { return model.entries[j].symbol; }
    uint32_t Total() const { return cum[0]; }
    // Adapts the model as the decoder does after entry j; entries move only when a rebuild happens.
    void Update(int j) {
        Raise(j);
        if (cum[0] > FrequencyModel::kMaxTotal) Rescale();
    }
    void Rescale();
    void RefreshIndex();

private:
    void Raise(int j) {
#if defined(__SSE2__)
        const __m128i limit = _mm_set1_epi16(int16_t(j));
        const __m128i increment = _mm_set1_epi16(int16_t(FrequencyModel::kIncrement));
        __m128i index = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
        const __m128i step = _mm_set1_epi16(8);
        for (int k = 0; k < lanes; ++k) {
            __m128i* lane = reinterpret_cast<__m128i*>(cum + 8 * k);
            const __m128i taken = _mm_cmpgt_epi16(index, limit);  // entries past j keep their value
            _mm_store_si128(lane, _mm_add_epi16(_mm_load_si128(lane), _mm_andnot_si128(taken, increment)));
            index = _mm_add_epi16(index, step);
        }
#else
        for (int i = 0; i <= j; ++i) cum[i] = uint16_t(cum[i] + FrequencyModel::kIncrement);
#endif
    }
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
    void Code(const IndexedModel& model, int j) {
        ops_.push_back(uint64_t(model.cum[j + 1]) | uint64_t(model.cum[j]) << 16 | uint64_t(model.cum[0]) << 32);
    }
    void PutRaw(uint32_t value, int count) {
        if (count > 0) ops_.push_back(kRaw | uint64_t(count) << 32 | value);
    }

    size_t Size() const { return ops_.size(); }
    std::vector<uint64_t>& Ops() { return ops_; }
    // Runs every operation through coder.
    static void Replay(const std::vector<uint64_t>& ops, RangeEncoder& coder) { coder.Replay(ops.data(), ops.size()); }

private:
    static constexpr uint64_t kRaw = RangeEncoder::kRawOp;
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
        coder_->Code(m, j);
        m.Update(j);
    }
    void Position(IndexedModel& model, uint32_t offset);

    CodingOps* coder_;
    Models models_;
    MatchReach reach_;
};

}  // namespace encoder
