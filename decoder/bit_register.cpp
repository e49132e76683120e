// bit_register.cpp — priming and whole-byte reads of the bit register.
#include "decoder/bit_register.h"

namespace {

class NoBytes final : public ByteSource {
public:
    uint8_t Refill() override { return 0; }
    ArchiveStatus Status() const override { return ARC_OK; }
};

}  // namespace

ByteSource& BitRegister::EmptySource() {
    // Never written: its run stays empty, so every fetch goes to Refill, which changes nothing.
    static NoBytes empty;
    return empty;
}

void BitRegister::Prime(ByteSource& input) {
    source = &input;
    uint32_t b0 = input.Fetch();
    uint32_t b1 = input.Fetch();
    uint32_t b2 = input.Fetch();
    value = (b0 << 24) | (b1 << 16) | (b2 << 8) | 1u;
}

void BitRegister::ReadBytes(void* destination, int32_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    for (int32_t i = 0; i < count; ++i) {
        out[i] = static_cast<uint8_t>(value >> 24);
        value = ((value << 8) & 0xFFFF0000u) | (uint32_t(source->Fetch()) << 8) | 1u;
    }
}
