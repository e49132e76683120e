// bit_merger.h — interleaves raw bits with the arithmetic coder's output the way the decoder takes them.
// The decoder reads a raw bit as the first bit its 16-bit code window has not yet taken in. A raw bit
// written after S renormalisation shifts therefore stands just before arithmetic output bit 16 + S.
// The arithmetic coder runs behind its shifts (pending underflow bits are only settled later), so raw
// bits wait here until the arithmetic output has reached their place.
#pragma once

#include <cstdint>
#include <deque>

#include "encoder/bit_writer.h"

namespace encoder {

class BitMerger {
public:
    explicit BitMerger(BitWriter* out) : out_(out) {}

    void PutArithmeticBit(uint32_t bit) {
        if (nextRawPosition_ <= arithmeticCount_) ReleaseRawBits();
        out_->PutBit(bit);
        ++arithmeticCount_;
    }

    void PutArithmeticRun(uint32_t bit, uint64_t count);

    // The low count bits of value (count 0..32), highest first.
    void PutArithmeticBits(uint32_t value, int count) {
        if (nextRawPosition_ >= arithmeticCount_ + uint64_t(count)) {
            out_->PutBits(value, count);
            arithmeticCount_ += uint64_t(count);
            return;
        }
        for (int i = count - 1; i >= 0; --i) PutArithmeticBit((value >> i) & 1u);
    }

    // Raw bits (count 0..32, first bit most significant) to stand before arithmetic bit position.
    // Positions must not decrease from one call to the next.
    void PutRaw(uint64_t position, uint32_t value, int count);

    uint64_t ArithmeticCount() const { return arithmeticCount_; }

    // For a caller that puts the arithmetic bits straight to the writer while no raw bits wait for
    // them (RangeEncoder::Replay): the writer, the count, and the first position with raw bits.
    BitWriter& Writer() { return *out_; }
    void SetArithmeticCount(uint64_t count) { arithmeticCount_ = count; }
    uint64_t NextRawPosition() const { return nextRawPosition_; }

    // Writes the raw bits still waiting (their arithmetic bits must all have been written).
    void FlushRaw();

private:
    struct RawGroup {
        uint64_t position;
        uint32_t value;
        int count;
    };

    void ReleaseRawBits();

    BitWriter* out_;
    std::deque<RawGroup> waiting_;
    uint64_t arithmeticCount_ = 0;
    uint64_t nextRawPosition_ = UINT64_MAX;  // position of waiting_.front(), or none
};

}  // namespace encoder
