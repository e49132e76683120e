// dos_time.h — the directory's DOS date and time words: from seconds since 1970 (universal time), back
// to them, from their fields, and as text. The reader sets extracted files' times from these words as
// universal time, so a round trip keeps a file's time to two seconds.
#pragma once

#include <cstdint>
#include <string>

namespace quillon {

struct DosStamp {
    uint16_t date = 0;
    uint16_t time = 0;
    bool clamped = false;  // the time lay outside 1980-2107 and was moved to the nearest end
};

// Rounded down to even seconds, as DOS times count them.
DosStamp DosStampFromUnix(int64_t seconds);

// Seconds since 1970 of a stored date and time; false (and *seconds untouched) when the words name no
// real moment: month 0 or 13-15, day 0 or past the month's end, hour above 23, minute above 59, or
// the seconds field 30 or 31 (60 and 62 seconds).
bool UnixFromDosStamp(uint16_t date, uint16_t time, int64_t* seconds);

// The words of a date (year 1980-2107, month 1-12, day 1-31) and a time (seconds rounded down to even).
constexpr uint16_t DosDate(unsigned year, unsigned month, unsigned day) {
    return static_cast<uint16_t>((year - 1980u) << 9 | month << 5 | day);
}
constexpr uint16_t DosTime(unsigned hour, unsigned minute, unsigned second) {
    return static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2u);
}

// "1996-10-02" and "12:01:02", as stored, even for values that name no real date.
std::string DosDateText(uint16_t date);
std::string DosTimeText(uint16_t time);

}  // namespace quillon
