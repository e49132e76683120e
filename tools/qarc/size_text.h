// size_text.h — byte counts as people type and read them.
#pragma once

#include <cstdint>
#include <string>

namespace qarc {

// "1474560", "1440k", "100m", "1g" (k, m, g: powers of 1024, either case). False for anything else,
// for 0 and for counts beyond 64 bits.
bool ParseByteSize(const std::string& text, uint64_t* bytes);
// Share of part in whole as "37.5%"; "-" when whole is 0.
std::string PercentText(uint64_t part, uint64_t whole);

}  // namespace qarc
