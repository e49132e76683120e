// format.h — the reader's side of the archive's bytes: counted strings read from the bit register, and
// the ANSI code page's character step for the naming rules. The rules themselves are format/'s.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoder/bit_register.h"
#include "format/directory_bytes.h"
#include "quillon/archive_entry.h"

// The reader's names for the format's constants (format/directory_bytes.h).
enum : uint8_t { ARCHIVE_MAGIC_0 = quillon::kMagic0, ARCHIVE_MAGIC_1 = quillon::kMagic1 };
constexpr int kArchiveHeaderSize = static_cast<int>(quillon::kHeaderBytes);
constexpr unsigned kMinimumVersion2 = quillon::kMinimumVersion2;
constexpr int kMaxVolumeNumber = quillon::kMaxVolumeNumber;
using quillon::ArchiveHeader;
using quillon::HasArchiveMagic;
using quillon::IsAcceptedVersion;
using quillon::ParseArchiveHeader;

// Reads one counted string from the stream through ReadBytes. Gives a NUL-terminated heap copy
// (operator new[], nothrow), or null when it cannot be allocated; then the text bytes stay in the
// stream. *length receives the length when length is not null.
char* ReadCountedString(BitRegister& bits, int32_t* length);

// One character on under the ANSI code page's rules (CharNextA): the reader's step for the naming
// rules of format/volume_names.h.
const char* AnsiCharStep(const char* p);

// The reader's volume rename (format/volume_names.h) with the ANSI code page's steps: path has room
// for quillon::kVolumeSuffixRoom more bytes.
void RenameToVolume(char* path, int volumeNumber);
