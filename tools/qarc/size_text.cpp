// size_text.cpp — parsing sizes with suffixes, printing shares.
#include "tools/qarc/size_text.h"

#include <cstdio>
#include <cstring>

#include "format/media_sizes.h"

namespace qarc {

// Turns typed sizes into byte counts, and a part of a whole into a percentage. A volume size is
// tried as a medium's name first, then as digits with a suffix; a memory limit without a final "%"
// goes to that same digit parser, which leaves *bytes untouched when it fails.
bool ParseVolumeSize(const std::string& text, uint64_t* bytes) {
    return quillon::MediumBytes(text.c_str(), bytes) || ParseByteSize(text, bytes);
}

const char* const* MediumNames() {
    static const char* const* names = [] {
        static const char* list[16] = {};
        size_t n = 0;
        // Stops at 15 names, so the zeroed last slot still ends the list with a null pointer.
        for (const quillon::Medium* medium = quillon::Media(); medium->name != nullptr && n + 1 < 16; ++medium)
            list[n++] = medium->name;
        return list;
    }();
    return names;
}

bool ParseByteSize(const std::string& text, uint64_t* bytes) {
    size_t digits = 0;
    uint64_t value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        const unsigned digit = static_cast<unsigned>(text[digits] - '0');
        // Tested before multiplying, since a wrapped value would pass for a small size.
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
        ++digits;
    }
    if (digits == 0) return false;
    unsigned shift = 0;
    if (digits + 1 == text.size()) {
        // Setting bit 0x20 folds "K" (0x4B) to "k" (0x6B).
        switch (text[digits] | 0x20) {
            case 'k': shift = 10; break;
            case 'm': shift = 20; break;
            case 'g': shift = 30; break;
            default: return false;
        }
    } else if (digits != text.size()) {
        return false;
    }
    // The shift must lose no bits: with "g" the largest value is 17179869183, one less than 2^34.
    if (value == 0 || value > (UINT64_MAX >> shift)) return false;
    *bytes = value << shift;
    return true;
}

bool ParseMemoryLimit(const std::string& text, uint64_t memory, uint64_t* bytes) {
    if (text.empty() || text.back() != '%') return ParseByteSize(text, bytes);
    uint64_t percent = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        // A fourth digit is refused even after zeros, as in "0025%", so percent cannot overflow.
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
