// fast_bit_source.h — the two bit sources of the fast decoding loop. Both give the same bits in the
// same order; they differ only in when bytes leave the volume stream's buffer.
//
// BufferedBits reads ahead up to eight bytes straight out of the byte source's buffer into a 64-bit word,
// so that a renormalisation or a raw field of up to 31 bits is one shift. It may only run while the
// buffer holds enough bytes that the register would not have needed a refill either (the caller
// checks HasMargin): a refill, a volume switch and their notifications must happen at exactly the
// bit where the register takes them. RegisterBits is that register, one bit at a time, for the few
// symbols near the end of each buffer. Save/Load convert between the two without losing a bit.
#pragma once

#include <cstdint>
#include <cstring>

#include "decoder/bit_register.h"

namespace WindowDecoder {

class BufferedBits {
public:
    // One loop iteration takes at most 3 x 31 + 5 + 19 = 117 bits (about 15 bytes) beyond the
    // register's position, and the read-ahead word adds 8 + 8 more: 40 bytes leave room to spare.
    static constexpr int32_t kMargin = 40;

    // Takes over the unread bits of nextByte and the rest of the source's buffer; code is the
    // caller's. Needs a primed register (bitCounter not 0).
    void Load(const BitRegister& reg) {
        const uint32_t value = reg.value;
        const uint32_t counter = value & 0xFFu;
        count_ = 8 - CountTrailingZeros(counter);
        bits_ = uint64_t((value >> 8) & 0xFFu) << 56;
        next_ = reg.source->next;
        end_ = next_ + reg.source->available;
    }

    // Gives the register back its state: the whole bytes read ahead return to the source's buffer,
    // the partly read byte becomes nextByte with its counter.
    void Save(BitRegister& reg, uint32_t code) const {
        const int32_t unread = ((count_ - 1) & 7) + 1;  // count_ >= 1 here: see Take's callers
        const int32_t returned = (count_ - unread) >> 3;
        const uint32_t taken = 8u - uint32_t(unread);
        const uint32_t nextByte = uint32_t(bits_ >> 56) & (0xFFu << taken) & 0xFFu;
        reg.value = (code << 16) | (nextByte << 8) | (1u << taken);
        reg.source->next = next_ - returned;
        reg.source->available = int32_t(end_ - next_) + returned;
    }

    bool HasMargin() const { return end_ - next_ >= kMargin; }

    // At least 56 bits afterwards. Reads eight bytes at next_, which HasMargin keeps inside the buffer.
    void Refill() {
        uint64_t word;
        std::memcpy(&word, next_, 8);
        bits_ |= BigEndian(word) >> count_;
        next_ += (63 - count_) >> 3;
        count_ |= 56;
    }

    // The next n (0..31) bits, first bit most significant; needs count_ >= n + 1 so that the
    // register's nextByte is never empty at a save.
    uint32_t Take(int32_t n) {
        const uint32_t result = uint32_t((bits_ >> (63 - n)) >> 1);
        bits_ <<= n;
        count_ -= n;
        return result;
    }

    // (rest << shift) | Take(shift), for shift = 31 - keptBit (0..16): the renormalisation's new code
    // value. Written as one right shift by keptBit of rest and the next 31 bits side by side, which
    // both stand ready before the shift is known, it is one operation after the leading-bit count
    // instead of three (subtraction from 31, left shift, OR).
    uint32_t ShiftIn(uint32_t rest, uint32_t keptBit) {
        const uint32_t shift = 31 - keptBit;
        const uint32_t result = uint32_t(((uint64_t(rest) << 31) | (bits_ >> 33)) >> keptBit);
        bits_ <<= shift;
        count_ -= int32_t(shift);
        return result;
    }

    // ShiftIn for a count given as zeros = shift + 16 (16..32), a leading-zero count as it comes:
    // rest and the next 32 bits side by side, shifted left by it and back by 48, so that nothing
    // after the count subtracts from it first. rest << shift stays below 2^16.
    uint32_t ShiftInLeading(uint32_t rest, uint32_t zeros) {
        const uint32_t shift = zeros - 16;
        const uint32_t result = uint32_t((((uint64_t(rest) << 32) | (bits_ >> 32)) << zeros) >> 48);
        bits_ <<= shift;
        count_ -= int32_t(shift);
        return result;
    }

private:
    static int32_t CountTrailingZeros(uint32_t x) {
        int32_t n = 0;
        while (n < 8 && ((x >> n) & 1u) == 0) ++n;
        return n;
    }
    static uint64_t BigEndian(uint64_t x) {
#if defined(__GNUC__)
        return __builtin_bswap64(x);
#else
        uint64_t r = 0;
        for (int i = 0; i < 8; ++i) r = (r << 8) | ((x >> (8 * i)) & 0xFFu);
        return r;
#endif
    }

    uint64_t bits_ = 0;  // the next bits of the stream from bit 63 down; below count_ zeros or more stream bits
    int32_t count_ = 0;
    const uint8_t* next_ = nullptr;
    const uint8_t* end_ = nullptr;
};

// The register itself: each bit through ReadBits, so every byte is fetched exactly when the
// reference takes it (code lives in the caller meanwhile; ReadBits leaves those bits alone).
class RegisterBits {
public:
    BitRegister& reg;

    void Refill() {}
    uint32_t Take(int32_t n) { return reg.ReadBits(n); }
    uint32_t ShiftIn(uint32_t rest, uint32_t keptBit) {
        const int32_t shift = int32_t(31 - keptBit);
        return (rest << shift) | reg.ReadBits(shift);
    }
    uint32_t ShiftInLeading(uint32_t rest, uint32_t zeros) {
        const int32_t shift = int32_t(zeros - 16);
        return (rest << shift) | reg.ReadBits(shift);
    }
};

}  // namespace WindowDecoder
