// media_sizes.h — what one file can fill on the formatted media a volume is cut for.
#pragma once

#include <cstdint>

namespace quillon {

struct Medium {
    const char* name;  // "1.44m", "1.2m", "720k", "360k", "cd650", "cd700"
    uint64_t bytes;
};

// The media, a null name after the last.
const Medium* Media();
// The bytes of the medium named (either case); false for another name.
bool MediumBytes(const char* name, uint64_t* bytes);

}  // namespace quillon
