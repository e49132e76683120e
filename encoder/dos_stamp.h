// dos_stamp.h — a time in seconds since 1970 (universal time) as the directory's DOS date and time
// words, which the reader sets on extracted files as universal time.
#pragma once

#include <cstdint>

namespace encoder {

struct DosStamp {
    uint16_t date = 0;
    uint16_t time = 0;
    bool clamped = false;  // the time lay outside 1980-2107 and was moved to the nearest end
};

// Rounded down to even seconds, as DOS times count them.
DosStamp DosStampFromUnix(int64_t seconds);

}  // namespace encoder
