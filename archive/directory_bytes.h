// directory_bytes.h — the header and directory records as bytes: how the encoder writes them and how
// many bytes a record takes, so that writer, reader and tools count the directory the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

constexpr size_t kHeaderBytes = 8;
constexpr uint8_t kMagic0 = 0x44, kMagic1 = 0x53;
// A counted string's length has one byte below 128 and 15 bits in two bytes from there.
constexpr size_t kMaxCountedStringLength = 32767;
constexpr size_t kMaxEntries = 65535;
// size, dosTime and dosDate behind the two strings.
constexpr size_t kRecordFixedBytes = 8;

struct HeaderFields {
    uint8_t version1 = 0;
    uint8_t version2 = 0;
    uint16_t entryCount = 0;
    uint8_t windowBits = 0;
    uint8_t reserved = 0;
};

struct RecordFields {
    const std::string& name;
    const std::string& extra;
    uint32_t size;
    uint16_t dosTime;
    uint16_t dosDate;
};

// A counted string's length: its first length byte, and when that has its top bit set a second
// one, the low 15 bits high part first (0x80 0x05 is 5, 0xFF 0xFF is 32767).
constexpr bool HasSecondLengthByte(uint8_t first) { return first >= 0x80; }
constexpr size_t CountedStringLength(uint8_t first, uint8_t second) {
    return HasSecondLengthByte(first) ? (size_t(first & 0x7F) << 8) + second : first;
}
// Bytes of a counted string of this length (at most kMaxCountedStringLength).
constexpr size_t CountedStringBytes(size_t length) { return (length < 0x80 ? 1 : 2) + length; }
// Bytes of one directory record.
constexpr size_t DirectoryRecordBytes(size_t nameLength, size_t extraLength) {
    return CountedStringBytes(nameLength) + CountedStringBytes(extraLength) + kRecordFixedBytes;
}

void AppendHeader(std::vector<uint8_t>* out, const HeaderFields& header);
// text is at most kMaxCountedStringLength bytes; the short form is used below 128.
void AppendCountedString(std::vector<uint8_t>* out, const std::string& text);
void AppendDirectoryRecord(std::vector<uint8_t>* out, const RecordFields& record);

}  // namespace quillon
