// size_text.cpp — parsing sizes with suffixes, printing shares.
#include "tools/qarc/size_text.h"

#include <cstdio>
#include <cstring>

namespace qarc {
namespace {

struct Medium {
    const char* name;
    uint64_t bytes;
};

// Floppies: the sectors of 512 bytes left once formatted, i.e. all of them less the boot sector, both
// copies of the allocation table and the root directory (each size's clusters divide what is left, so
// one file can fill it). 1.44m: 2880 - 1 - 2*9 - 14; 1.2m: 2400 - 1 - 2*7 - 14; 720k: 1440 - 1 - 2*3 - 7;
// 360k: 720 - 1 - 2*2 - 7. CDs: 650 and 700 MiB, which leave 200 of the 333,000 sectors of 2,048
// bytes of a 74-minute disc, and 1,600 of the 360,000 of an 80-minute one, for the file system.
constexpr Medium kMedia[] = {
    {"1.44m", 2847u * 512u}, {"1.2m", 2371u * 512u},          {"720k", 1426u * 512u},
    {"360k", 708u * 512u},   {"cd650", 650ull * 1024u * 1024u}, {"cd700", 700ull * 1024u * 1024u},
};

bool SameIgnoringCase(const std::string& text, const char* name) {
    if (text.size() != std::strlen(name)) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != name[i]) return false;
    }
    return true;
}

}  // namespace

bool ParseVolumeSize(const std::string& text, uint64_t* bytes) {
    for (const Medium& medium : kMedia) {
        if (SameIgnoringCase(text, medium.name)) {
            *bytes = medium.bytes;
            return true;
        }
    }
    return ParseByteSize(text, bytes);
}

const char* const* MediumNames() {
    static const char* const names[] = {kMedia[0].name, kMedia[1].name, kMedia[2].name,
                                        kMedia[3].name, kMedia[4].name, kMedia[5].name, nullptr};
    return names;
}

bool ParseByteSize(const std::string& text, uint64_t* bytes) {
    size_t digits = 0;
    uint64_t value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        const unsigned digit = static_cast<unsigned>(text[digits] - '0');
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
        ++digits;
    }
    if (digits == 0) return false;
    unsigned shift = 0;
    if (digits + 1 == text.size()) {
        switch (text[digits] | 0x20) {
            case 'k': shift = 10; break;
            case 'm': shift = 20; break;
            case 'g': shift = 30; break;
            default: return false;
        }
    } else if (digits != text.size()) {
        return false;
    }
    if (value == 0 || value > (UINT64_MAX >> shift)) return false;
    *bytes = value << shift;
    return true;
}

bool ParseMemoryLimit(const std::string& text, uint64_t memory, uint64_t* bytes) {
    if (text.empty() || text.back() != '%') return ParseByteSize(text, bytes);
    uint64_t percent = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9' || i >= 3) return false;
        percent = percent * 10 + static_cast<unsigned>(text[i] - '0');
    }
    if (text.size() == 1 || percent == 0 || percent > 100) return false;
    *bytes = memory / 100 * percent;
    return true;
}

std::string PercentText(uint64_t part, uint64_t whole) {
    if (whole == 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", 100.0 * static_cast<double>(part) / static_cast<double>(whole));
    return text;
}

}  // namespace qarc
