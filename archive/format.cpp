// format.cpp — header fields, counted strings, and the reader's step for the naming rules.
#include "archive/format.h"

#include <new>

#include "archive/directory_bytes.h"
#include "archive/volume_names.h"
#include "decoder/bit_register.h"
#include "platform/platform.h"

ArchiveHeader ParseArchiveHeader(const uint8_t bytes[kArchiveHeaderSize]) {
    ArchiveHeader h;
    h.magic[0] = bytes[0];
    h.magic[1] = bytes[1];
    h.version1 = bytes[2];
    h.version2 = bytes[3];
    h.entryCount = static_cast<uint16_t>(bytes[4] | (bytes[5] << 8));
    h.windowBits = bytes[6];
    h.reserved = bytes[7];
    return h;
}

bool HasArchiveMagic(const ArchiveHeader& header) {
    return header.magic[0] == ARCHIVE_MAGIC_0 && header.magic[1] == ARCHIVE_MAGIC_1;
}

bool IsAcceptedVersion(unsigned version1, unsigned version2) {
    return version1 == 0 || version2 >= kMinimumVersion2;
}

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
