// media_sizes.cpp — the media's usable bytes.
#include "format/media_sizes.h"

#include <cstring>

namespace quillon {
namespace {

// Floppies: the sectors of 512 bytes left once formatted, i.e. all of them less the boot sector, both
// copies of the allocation table and the root directory (each size's clusters divide what is left, so
// one file can fill it). 1.44m: 2880 - 1 - 2*9 - 14; 1.2m: 2400 - 1 - 2*7 - 14; 720k: 1440 - 1 - 2*3 - 7;
// 360k: 720 - 1 - 2*2 - 7. CDs: 650 and 700 MiB, which leave 200 of the 333,000 sectors of 2,048
// bytes of a 74-minute disc, and 1,600 of the 360,000 of an 80-minute one, for the file system.
constexpr Medium kMedia[] = {
    {"1.44m", 2847u * 512u}, {"1.2m", 2371u * 512u},            {"720k", 1426u * 512u},
    {"360k", 708u * 512u},   {"cd650", 650ull * 1024u * 1024u}, {"cd700", 700ull * 1024u * 1024u},
    {nullptr, 0},
};

bool SameIgnoringCase(const char* text, const char* name) {
    if (std::strlen(text) != std::strlen(name)) return false;
    for (size_t i = 0; text[i] != '\0'; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != name[i]) return false;
    }
    return true;
}

}  // namespace

const Medium* Media() { return kMedia; }

bool MediumBytes(const char* name, uint64_t* bytes) {
    for (const Medium* medium = kMedia; name != nullptr && medium->name != nullptr; ++medium) {
        if (SameIgnoringCase(name, medium->name)) {
            *bytes = medium->bytes;
            return true;
        }
    }
    return false;
}

}  // namespace quillon
