// bit_register.cpp — priming and whole-byte reads of the bit register.
#include "archive/bit_register.h"

namespace BitRegister {

// Keeps three stream bytes in bits 31 to 8 above a constant low 1; Prime must fill them before
// ReadBytes.
uint32_t value = 0;

void Prime() {
    uint32_t b0 = VolumeStream::FetchByte();
    uint32_t b1 = VolumeStream::FetchByte();
    uint32_t b2 = VolumeStream::FetchByte();
    value = (b0 << 24) | (b1 << 16) | (b2 << 8) | 1u;
}

void ReadBytes(void* destination, int32_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    for (int32_t i = 0; i < count; ++i) {
        out[i] = static_cast<uint8_t>(value >> 24);
        // From 0x11223301, 0x11 goes out and a fetched 0x44 makes 0x22334401.
        value = ((value << 8) & 0xFFFF0000u) | (uint32_t(VolumeStream::FetchByte()) << 8) | 1u;
    }
}

}  // namespace BitRegister
