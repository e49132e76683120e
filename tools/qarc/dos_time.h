// dos_time.h — file times as DOS date and time words. qarc reads and writes them as universal time,
// as the reader sets extracted files' times, so a round trip keeps a file's time to two seconds.
#pragma once

#include <cstdint>
#include <string>

namespace qarc {

struct DosStamp {
    uint16_t date = 0;
    uint16_t time = 0;
    bool clamped = false;  // the time lay outside 1980-2107 and was moved to the nearest end
};

// Seconds since 1970 (universal time), rounded down to even seconds as DOS times count them.
DosStamp DosStampFromUnix(int64_t seconds);
// "1996-10-02" and "12:01:02", as stored, even for values that name no real date.
std::string DosDateText(uint16_t date);
std::string DosTimeText(uint16_t time);

}  // namespace qarc
