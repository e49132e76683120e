// bit_writer.h — appends bits to a byte vector, most significant bit of each byte first.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace encoder {

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>* out) : out_(out) {}

    // count is 0..32; the low count bits of value go out, the highest of them first. Bits gather in a
    // word and go to the vector four bytes at a time: a byte at a time, the stores were a tenth of the
    // coder's time on random bytes.
    void PutBits(uint32_t value, int count) {
        if (count == 0) return;
        accumulator_ = (accumulator_ << count) | (value & (0xFFFFFFFFu >> (32 - count)));
        pending_ += count;
        bitCount_ += uint64_t(count);
        if (pending_ >= 32) {
            pending_ -= 32;
            const uint32_t word = uint32_t(accumulator_ >> pending_);
            const uint8_t bytes[4] = {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
            const size_t size = out_->size();
            out_->resize(size + 4);
            std::memcpy(out_->data() + size, bytes, 4);
        }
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

    // Fills the last byte with zero bits and stores every byte still held here.
    void PadToByte() {
        if (pending_ % 8 != 0) PutBits(0, 8 - pending_ % 8);
        while (pending_ > 0) {
            pending_ -= 8;
            out_->push_back(uint8_t(accumulator_ >> pending_));
        }
    }

private:
    std::vector<uint8_t>* out_;
    uint64_t accumulator_ = 0;
    int pending_ = 0;  // bits in accumulator_ not yet stored, 0..31
    uint64_t bitCount_ = 0;
};

}  // namespace encoder
