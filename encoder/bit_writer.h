// bit_writer.h — appends bits to a byte vector, most significant bit of each byte first.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace encoder {

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>* out) : out_(out) {}
    BitWriter(const BitWriter&) = delete;
    BitWriter& operator=(const BitWriter&) = delete;

    // count is 0..32; the low count bits of value go out, the highest of them first. Bits gather in a
    // word, and whole words go to a buffer here without a branch on whether one is whole (a store
    // that does not count is overwritten by the next): the coder gives a few bits a symbol, and the
    // byte-by-byte stores and their mispredicted loop were a fifth of its time on random bytes.
    void PutBits(uint32_t value, int count) {
        accumulator_ = (accumulator_ << count) | (value & uint32_t((uint64_t(1) << count) - 1));
        pending_ += uint32_t(count);
        bitCount_ += uint64_t(count);
        const uint32_t whole = pending_ >> 5;  // 0 or 1
        const uint32_t word = uint32_t(accumulator_ >> (pending_ & 31));
        const uint8_t bytes[4] = {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
        std::memcpy(buffer_ + used_, bytes, 4);
        used_ += 4 * whole;
        pending_ -= 32 * whole;
        if (used_ >= kBufferSize) Spill();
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

    // Fills the last byte with zero bits and puts every byte still held here into the vector.
    void PadToByte() {
        if (pending_ % 8 != 0) PutBits(0, int(8 - pending_ % 8));
        while (pending_ > 0) {
            pending_ -= 8;
            buffer_[used_++] = uint8_t(accumulator_ >> pending_);
        }
        Spill();
    }

private:
    static constexpr uint32_t kBufferSize = 4096;

    void Spill() {
        out_->insert(out_->end(), buffer_, buffer_ + used_);
        used_ = 0;
    }

    std::vector<uint8_t>* out_;
    uint64_t accumulator_ = 0;
    uint32_t pending_ = 0;  // bits in accumulator_ not yet stored, 0..31
    uint32_t used_ = 0;     // bytes in buffer_
    uint64_t bitCount_ = 0;
    uint8_t buffer_[kBufferSize + 8];
};

}  // namespace encoder
