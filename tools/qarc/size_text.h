// size_text.h — byte counts as people type and read them.
#pragma once

#include <cstdint>
#include <string>

namespace qarc {

// "1474560", "1440k", "100m", "1g" (k, m, g: powers of 1024, either case). False for anything else,
// for 0 and for counts beyond 64 bits.
bool ParseByteSize(const std::string& text, uint64_t* bytes);
// A volume size: a medium's name ("1.44m", "1.2m", "720k", "360k", "cd650", "cd700", either case),
// which gives the bytes one file can fill on it once formatted, or else what ParseByteSize takes.
// The media names win over the suffix reading: "720k" is a 720 KB floppy's 730,112 bytes, not 737,280.
bool ParseVolumeSize(const std::string& text, uint64_t* bytes);
// The media names ParseVolumeSize knows, for help texts and completion.
const char* const* MediumNames();
// A memory limit: what ParseByteSize takes, or a share of memory ("25%", 1 to 100), which needs memory
// (the system's, in bytes; 0 when unknown, and then a share means no limit, *bytes = 0).
bool ParseMemoryLimit(const std::string& text, uint64_t memory, uint64_t* bytes);
// Share of part in whole as "37.5%"; "-" when whole is 0.
std::string PercentText(uint64_t part, uint64_t whole);

}  // namespace qarc
