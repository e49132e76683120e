// bit_register.h — the 32-bit register through which every byte and bit of an archive is taken.
// Bits 31-16 are the range decoder's code value, bits 15-8 the byte holding the next unread bit,
// bits 7-0 a single set bit counting the bits taken from it. One register belongs to each decoder
// context (decoder_context.h).
#pragma once

#include <cstdint>

#include "decoder/byte_source.h"

struct BitRegister {
    uint32_t value = 0;
    // The source the register takes its bytes from. Until Prime, one that is empty and gives zeros.
    ByteSource* source = &EmptySource();

    // Takes its bytes from input from now on, and three of them: code = b0 b1, nextByte = b2, aligned.
    void Prime(ByteSource& input);

    // count whole bytes, in stream order; the register must be aligned.
    void ReadBytes(void* destination, int32_t count);

    // After the eighth bit the counter has moved up into nextByte; the reload replaces both.
    void ReloadIfEmpty() {
        if ((value & 0xFF) == 0) value = (value & 0xFFFF0000u) | (uint32_t(source->Fetch()) << 8) | 1u;
    }

    // The next count (0..19) raw bits, first bit most significant. code is not touched.
    uint32_t ReadBits(int32_t count) {
        uint32_t result = 0;
        for (int32_t i = 0; i < count; ++i) {
            result = (result << 1) | ((value >> 15) & 1u);
            value = (value & 0xFFFF0000u) | ((value << 1) & 0xFFFFu);
            ReloadIfEmpty();
        }
        return result;
    }

    // The range decoder's renormalisation: the next stream bit enters code at its bottom.
    void ShiftCode() {
        value <<= 1;
        ReloadIfEmpty();
    }

    uint16_t Code() const { return uint16_t(value >> 16); }
    void SetCode(uint16_t code) { value = (uint32_t(code) << 16) | (value & 0xFFFFu); }

    // No bytes and no failure: what a register reads before any archive is opened. Stateless, so
    // one serves every register.
    static ByteSource& EmptySource();
};
