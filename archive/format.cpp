// format.cpp — counted strings from the bit register, and the reader's step for the naming rules.
#include "archive/format.h"

#include <new>

#include "format/directory_bytes.h"
#include "format/volume_names.h"
#include "decoder/bit_register.h"
#include "platform/platform.h"

char* ReadCountedString(BitRegister& bits, int32_t* length) {
    uint8_t b = 0, c = 0;
    bits.ReadBytes(&b, 1);
    if (quillon::HasSecondLengthByte(b)) bits.ReadBytes(&c, 1);
    const auto n = static_cast<int32_t>(quillon::CountedStringLength(b, c));
    if (length != nullptr) *length = n;
    char* text = new (std::nothrow) char[static_cast<size_t>(n) + 1];
    if (text == nullptr) return nullptr;
    text[n] = '\0';
    bits.ReadBytes(text, n);
    return text;
}

const char* AnsiCharStep(const char* p) { return CharNextA(p); }

void RenameToVolume(char* path, int volumeNumber) {
    // A volume's path comes from the system, where "/" separates directories too (on Windows as
    // here): "/tmp/v.d/multi.q" goes on as "/tmp/v.d/multi.002", not "/tmp/v.002".
    quillon::RenameToVolume(path, volumeNumber, AnsiCharStep);
}
