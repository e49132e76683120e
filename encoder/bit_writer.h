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

    // What PutBits changes, for a caller that keeps it in registers through a loop of its own
    // (RangeEncoder::Replay): taken out, used with the static PutBits, put back.
    struct State {
        uint64_t accumulator;
        uint32_t pending;  // bits in accumulator not yet stored, 0..31
        uint32_t used;     // bytes in the buffer
        uint64_t bitCount;
    };
    static constexpr uint32_t kBufferSize = 4096;
    State Take() const { return {accumulator_, pending_, used_, bitCount_}; }
    void Put(const State& state) {
        accumulator_ = state.accumulator;
        pending_ = state.pending;
        used_ = state.used;
        bitCount_ = state.bitCount;
    }
    uint8_t* Buffer() { return buffer_; }
    // Moves the buffer's bytes to the vector; due once the buffer holds kBufferSize or more.
    void Spill() {
        out_->insert(out_->end(), buffer_, buffer_ + used_);
        used_ = 0;
    }

    // count is 0..32; the low count bits of value go out, the highest of them first. Bits gather in a
    // word, and whole words go to a buffer here without a branch on whether one is whole (a store
    // that does not count is overwritten by the next): the coder gives a few bits a symbol, and the
    // byte-by-byte stores and their mispredicted loop were a fifth of its time on random bytes.
    // The static form leaves state.bitCount to the caller.
    static void PutBits(State& state, uint8_t* buffer, uint32_t value, int count) {
        state.accumulator = (state.accumulator << count) | (value & uint32_t((uint64_t(1) << count) - 1));
        state.pending += uint32_t(count);
        const uint32_t whole = state.pending >> 5;  // 0 or 1
        const uint32_t word = uint32_t(state.accumulator >> (state.pending & 31));
        const uint8_t bytes[4] = {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
        std::memcpy(buffer + state.used, bytes, 4);
        state.used += 4 * whole;
        state.pending -= 32 * whole;
    }
    void PutBits(uint32_t value, int count) {
        State state = Take();
        PutBits(state, buffer_, value, count);
        state.bitCount += uint64_t(count);
        Put(state);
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
    std::vector<uint8_t>* out_;
    uint64_t accumulator_ = 0;
    uint32_t pending_ = 0;  // bits in accumulator_ not yet stored, 0..31
    uint32_t used_ = 0;     // bytes in buffer_
    uint64_t bitCount_ = 0;
    uint8_t buffer_[kBufferSize + 8];
};

}  // namespace encoder
