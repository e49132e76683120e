// bit_writer.h — appends bits to a byte vector, most significant bit of each byte first.
#pragma once

#include <cstdint>
#include <vector>

namespace encoder {

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>* out) : out_(out) {}

    // count is 0..32; the low count bits of value go out, the highest of them first.
    void PutBits(uint32_t value, int count) {
        if (count == 0) return;
        accumulator_ = (accumulator_ << count) | (value & (0xFFFFFFFFu >> (32 - count)));
        pending_ += count;
        while (pending_ >= 8) {
            pending_ -= 8;
            out_->push_back(uint8_t(accumulator_ >> pending_));
        }
        bitCount_ += uint64_t(count);
    }

    void PutBit(uint32_t bit) { PutBits(bit & 1u, 1); }

    // Repeats one bit count times (count may be large: pending underflow bits).
    void PutRun(uint32_t bit, uint64_t count) {
        uint32_t word = bit ? 0xFFFFFFFFu : 0u;
        for (; count >= 32; count -= 32) PutBits(word, 32);
        PutBits(word, int(count));
    }

    // Bits written by this writer (not counting bytes already in the vector before it).
    uint64_t BitCount() const { return bitCount_; }

    // Fills the last byte with zero bits.
    void PadToByte() {
        if (pending_ > 0) PutBits(0, 8 - pending_);
    }

private:
    std::vector<uint8_t>* out_;
    uint64_t accumulator_ = 0;
    int pending_ = 0;  // bits in accumulator_ not yet stored, 0..7
    uint64_t bitCount_ = 0;
};

}  // namespace encoder
