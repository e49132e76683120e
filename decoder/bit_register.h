// bit_register.h — the 32-bit register through which every byte and bit of an archive is taken.
// Bits 31-16 are the range decoder's code value, bits 15-8 the byte holding the next unread bit,
// bits 7-0 a single set bit counting the bits taken from it.
#pragma once

#include <cstdint>

#include "decoder/byte_source.h"

namespace BitRegister {

extern uint32_t value;
// The source the register takes its bytes from. Until Prime, one that is empty and gives zeros.
extern ByteSource* source;

// Takes its bytes from input from now on, and three of them: code = b0 b1, nextByte = b2, aligned.
void Prime(ByteSource& input);

// count whole bytes, in stream order; the register must be aligned.
void ReadBytes(void* destination, int32_t count);

// After the eighth bit the counter has moved up into nextByte; the reload replaces both.
inline void ReloadIfEmpty() {
    if ((value & 0xFF) == 0) value = (value & 0xFFFF0000u) | (uint32_t(source->Fetch()) << 8) | 1u;
}

// The next count (0..19) raw bits, first bit most significant. code is not touched.
inline uint32_t ReadBits(int32_t count) {
    uint32_t result = 0;
    for (int32_t i = 0; i < count; ++i) {
        result = (result << 1) | ((value >> 15) & 1u);
        value = (value & 0xFFFF0000u) | ((value << 1) & 0xFFFFu);
        ReloadIfEmpty();
    }
    return result;
}

// The range decoder's renormalisation: the next stream bit enters code at its bottom.
inline void ShiftCode() {
    value <<= 1;
    ReloadIfEmpty();
}

inline uint16_t Code() { return uint16_t(value >> 16); }
inline void SetCode(uint16_t code) { value = (uint32_t(code) << 16) | (value & 0xFFFFu); }

}  // namespace BitRegister
