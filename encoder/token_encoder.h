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
// The cumulative frequencies live in an array of their own, zero from the terminator on, so that
// raising entries 0..j is a fixed number of vector steps without a data-dependent exit: the entry-by-
// entry loop over the shared model, ended by a mispredicted branch, was the serial coder's largest
// cost on random bytes. The shared model keeps the symbols and does every rescale (its frequencies are
// brought up to date for it), so the adaptation stays the decoder's to the bit.
struct IndexedModel {
    static constexpr int kSlots = 72;  // 64 entries, the terminator, and zeros to a multiple of 8
    static constexpr int kLanes = kSlots / 8;

    FrequencyModel model;  // symbols by entry; its frequencies are current only inside Rescale
    int firstSymbol = 0;
    int lanes = 0;  // groups of 8 entries that can take the increment
    uint8_t entryOf[FrequencyModel::kMaxSymbols];

    void Reset(int symbolCount, int first);
    int EntryOf(int symbol) const { return entryOf[symbol - firstSymbol]; }
    int SymbolCount() const { return model.symbolCount; }
    int SymbolAt(int j) const { return model.entries[j].symbol; }
    // Entry i's cumulative frequency (0 from the terminator on); Cum(0) is the total.
    uint32_t Cum(int i) const { return uint16_t(cum_[i / 8][i % 8]); }
    // Adapts the model as the decoder does after entry j; entries move only when a rebuild happens.
    // Lanes: the model's lanes, when the caller knows them (a literal model's 8, the selector's 1).
    template <int Lanes = 0>
    void Update(int j) {
        Raise<Lanes>(j);
        if (Cum(0) > FrequencyModel::kMaxTotal) Rescale();
    }
    void Rescale();
    void RefreshIndex();

private:
    // Plain vectors of the compiler's, not the intrinsics' type: that one may alias anything, and
    // each store of it made the coder's loop load its state again.
#if defined(__GNUC__)
    typedef int16_t Lane __attribute__((vector_size(16)));
#else
    struct Lane {
        int16_t v[8];
        int16_t& operator[](int i) { return v[i]; }
        int16_t operator[](int i) const { return v[i]; }
    };
#endif

    void SetCum(int i, uint32_t value) { cum_[i / 8][i % 8] = int16_t(value); }

    template <int Lanes>
    void Raise(int j) {
        const int count = Lanes > 0 ? Lanes : lanes;
#if defined(__GNUC__)
        const Lane limit = Lane{} + int16_t(j);
        Lane index = {0, 1, 2, 3, 4, 5, 6, 7};
#if !defined(__clang__)
#pragma GCC unroll 9
#endif
        for (int k = 0; k < count; ++k) {
            cum_[k] += (index <= limit) & int16_t(FrequencyModel::kIncrement);
            index += int16_t(8);
        }
#else
        (void)count;
        for (int i = 0; i <= j; ++i) SetCum(i, Cum(i) + FrequencyModel::kIncrement);
#endif
    }

    alignas(16) Lane cum_[kLanes];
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
    // Operations are written without a check of room each: the caller hands the piece on once it
    // holds kPiece or more, after any token, and a token takes at most kMaxPerToken.
    static constexpr size_t kPiece = size_t(1) << 16;
    static constexpr size_t kMaxPerToken = 8;

    CodingOps() { ops_.resize(kPiece + kMaxPerToken); }

    void Code(const IndexedModel& model, int j) { ops_[size_++] = Pack(model, j); }
    void PutRaw(uint32_t value, int count) {
        if (count > 0) ops_[size_++] = kRaw | uint64_t(count) << 32 | value;
    }
    static uint64_t Pack(const IndexedModel& model, int j) {
        return uint64_t(model.Cum(j + 1)) | uint64_t(model.Cum(j)) << 16 | uint64_t(model.Cum(0)) << 32;
    }
    // Room for count more operations, to be written by the caller.
    uint64_t* Append(size_t count) {
        uint64_t* at = ops_.data() + size_;
        size_ += count;
        return at;
    }
    size_t Size() const { return size_; }
    // The operations so far, as a vector of exactly them, for the caller to take or replace.
    std::vector<uint64_t>& Piece() {
        ops_.resize(size_);
        return ops_;
    }
    // After Piece: starts the next piece in whatever vector Piece's now holds.
    void Restart() {
        ops_.resize(kPiece + kMaxPerToken);
        size_ = 0;
    }

    // Runs every operation through coder.
    static void Replay(const std::vector<uint64_t>& ops, RangeEncoder& coder) { coder.Replay(ops.data(), ops.size()); }

private:
    static constexpr uint64_t kRaw = RangeEncoder::kRawOp;
    std::vector<uint64_t> ops_;
    size_t size_ = 0;
};

class TokenEncoder {
public:
    TokenEncoder(uint32_t windowSize, CodingOps* coder);

    void Literal(uint8_t byte) { Literals(&byte, 1); }
    // count literals, at most (CodingOps::kPiece + CodingOps::kMaxPerToken - the coder's Size()) / 2.
    void Literals(const uint8_t* bytes, size_t count) {
        uint64_t* out = coder_->Append(2 * count);
        IndexedModel& selector = models_.selector;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t byte = bytes[i];
            const int quarter = byte >> 6;
            const int s = selector.EntryOf(kSelectLiteral0 + quarter);
            out[0] = CodingOps::Pack(selector, s);
            selector.Update<1>(s);
            IndexedModel& literal = models_.literal[quarter];
            const int j = literal.EntryOf(byte);
            out[1] = CodingOps::Pack(literal, j);
            literal.Update<8>(j);
            out += 2;
        }
    }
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
