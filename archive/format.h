// format.h — reading the bytes of an archive: header, directory records, counted strings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoder/bit_register.h"
#include "quillon/archive_entry.h"

enum : uint8_t { ARCHIVE_MAGIC_0 = 0x44, ARCHIVE_MAGIC_1 = 0x53 };

constexpr int kArchiveHeaderSize = 8;
// version1 nonzero needs version2 of at least this.
constexpr unsigned kMinimumVersion2 = 90;
// Volume numbers live in a 16-bit prefix.
constexpr int kMaxVolumeNumber = 65535;

struct ArchiveHeader {
    uint8_t magic[2];
    uint8_t version1;
    uint8_t version2;
    uint16_t entryCount;
    uint8_t windowBits;
    uint8_t reserved;
};

// Splits the 8 header bytes into their fields.
ArchiveHeader ParseArchiveHeader(const uint8_t bytes[kArchiveHeaderSize]);
bool HasArchiveMagic(const ArchiveHeader& header);
// Refused when version1 is not 0 and version2 is below 90 (unsigned).
bool IsAcceptedVersion(unsigned version1, unsigned version2);

// Reads one counted string from the stream through ReadBytes. Gives a NUL-terminated heap copy
// (operator new[], nothrow), or null when it cannot be allocated; then the text bytes stay in the
// stream. *length receives the length when length is not null.
char* ReadCountedString(BitRegister& bits, int32_t* length);

// One character on under the ANSI code page's rules (CharNextA): the reader's step for the naming
// rules of archive/volume_names.h.
const char* AnsiCharStep(const char* p);

// The reader's volume rename (archive/volume_names.h) with the ANSI code page's steps: path has room
// for quillon::kVolumeSuffixRoom more bytes.
void RenameToVolume(char* path, int volumeNumber);
