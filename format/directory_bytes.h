// directory_bytes.h — the header and directory records as bytes, both ways, with the format's limits:
// how the encoder writes them, how the reader splits them, and how many bytes a record takes, so that
// writer, reader and tools count the directory the same way.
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
// The header counts entries in 16 bits.
constexpr size_t kMaxEntries = 65535;
// The reader keeps an entry's size in a signed 32-bit count.
constexpr uint64_t kMaxEntrySize = (uint64_t(1) << 31) - 1;
// The decoder counts the whole stream's bytes in 32 bits, with room for its last match.
constexpr uint64_t kMaxTotalSize = 0xFFFFFF00u;
// Below 9 bits a 259-byte match would overrun bytes the decoder has not written yet.
constexpr int kMinWindowBits = 9;
constexpr int kMaxWindowBits = 21;
// A version1 other than 0 needs a version2 of at least this.
constexpr unsigned kMinimumVersion2 = 90;
// Volume numbers live in a 16-bit prefix.
constexpr int kMaxVolumeNumber = 65535;
// size, dosTime and dosDate behind the two strings.
constexpr size_t kRecordFixedBytes = 8;

struct HeaderFields {
    uint8_t version1 = 0;
    uint8_t version2 = 0;
    uint16_t entryCount = 0;
    uint8_t windowBits = 0;
    uint8_t reserved = 0;
};

// The header as read: its fields and the two bytes that should be the magic.
struct ArchiveHeader : HeaderFields {
    uint8_t magic[2] = {0, 0};
};

// Splits the kHeaderBytes header bytes into their fields.
ArchiveHeader ParseArchiveHeader(const uint8_t bytes[kHeaderBytes]);
bool HasArchiveMagic(const ArchiveHeader& header);
// The reader refuses a version1 other than 0 with a version2 below kMinimumVersion2 (unsigned).
constexpr bool IsAcceptedVersion(unsigned version1, unsigned version2) {
    return version1 == 0 || version2 >= kMinimumVersion2;
}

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
