// directory_bytes.cpp — the header and directory records both ways.
#include "format/directory_bytes.h"

namespace quillon {
namespace {

// Turns the archive header and directory records into bytes, and the header's bytes back into
// fields. The Append functions add to the end of the caller's vector, so the order of the calls is
// the layout: AppendHeader has to keep to the offsets ParseArchiveHeader reads. Numbers go low
// byte first, but the two-byte length of a counted string goes high byte first.
void AppendLittleEndian(std::vector<uint8_t>* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out->push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

ArchiveHeader ParseArchiveHeader(const uint8_t bytes[kHeaderBytes]) {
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

bool HasArchiveMagic(const ArchiveHeader& header) { return header.magic[0] == kMagic0 && header.magic[1] == kMagic1; }

void AppendHeader(std::vector<uint8_t>* out, const HeaderFields& header) {
    out->push_back(kMagic0);
    out->push_back(kMagic1);
    out->push_back(header.version1);
    out->push_back(header.version2);
    AppendLittleEndian(out, header.entryCount, 2);
    out->push_back(header.windowBits);
    out->push_back(header.reserved);
}

void AppendCountedString(std::vector<uint8_t>* out, const std::string& text) {
    if (text.size() < 0x80) {
        out->push_back(uint8_t(text.size()));
    } else {
        // A length of 300 (0x12C) becomes 0x81 0x2C. The top bit marks the two-byte form and
        // leaves 15 bits, so 32768 would come out as 0x80 0x00, a length of 0.
        out->push_back(uint8_t(0x80 | (text.size() >> 8)));
        out->push_back(uint8_t(text.size() & 0xFF));
    }
    out->insert(out->end(), text.begin(), text.end());
}

void AppendDirectoryRecord(std::vector<uint8_t>* out, const RecordFields& record) {
    AppendCountedString(out, record.name);
    AppendCountedString(out, record.extra);
    AppendLittleEndian(out, record.size, 4);
    AppendLittleEndian(out, record.dosTime, 2);
    AppendLittleEndian(out, record.dosDate, 2);
}

}  // namespace quillon
