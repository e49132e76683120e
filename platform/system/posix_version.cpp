// posix_version.cpp — GetVersion away from Windows: Windows NT 4.0, build 1381, unless a test asks
// for another word (QUILLON_VERSION_WORD, taken by test builds only).
#include <cstdlib>

#include "platform/system.h"

namespace {
// Major version in bits 0-7, minor in bits 8-15, build in bits 16-30; bit 31 clear: the NT family.
constexpr DWORD kNt40VersionWord = (1381u << 16) | (0u << 8) | 4u;
}  // namespace

DWORD platform::GetVersion() {
    if (uint32_t word = platform::VersionWordForTests()) return word;
    if (const char* text = platform::TestSetting("QUILLON_VERSION_WORD")) {
        char* end = nullptr;
        unsigned long word = std::strtoul(text, &end, 0);
        if (end != text && *end == '\0') return static_cast<DWORD>(word);
    }
    return kNt40VersionWord;
}
