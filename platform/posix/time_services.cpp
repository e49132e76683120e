// time_services.cpp — MS-DOS dates and times to file times, and setting a file's times.
#include <sys/stat.h>

#include "platform/platform.h"

namespace {

constexpr int64_t kDaysFrom1601To1970 = 134774;
constexpr int64_t kTicksPerSecond = 10000000;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, which puts the leap day last; January and February therefore
    // belong to the year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March: the five months from March hold 153 days, and the division spreads the
    // 30s and 31s. 1 March gives 0, 1 January gives 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 days make one 400-year era, and 719468 moves the zero day from 1 March of year 0 to
    // 1970-01-01. For 1980-01-01: era 4, doe 138732, result 3652.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

// No time zone is applied: the fields are converted as they stand. On FALSE, fileTime is left
// unwritten.
BOOL DosDateTimeToFileTime(WORD dosDate, WORD dosTime, FILETIME* fileTime) {
    unsigned year = 1980u + (dosDate >> 9), month = (dosDate >> 5) & 0x0F, day = dosDate & 0x1F;
    // Seconds are stored halved in five bits, so stored values 30 and 31 become 60 and 62 and are
    // refused below.
    unsigned hour = dosTime >> 11, minute = (dosTime >> 5) & 0x3F, second = (dosTime & 0x1F) * 2u;
    static const unsigned kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return FALSE;
    unsigned monthDays = kMonthDays[month - 1] + (month == 2 && IsLeap(year) ? 1u : 0u);
    if (day > monthDays || hour > 23 || minute > 59 || second > 59) return FALSE;
    int64_t days = DaysFromCivil(year, month, day) + kDaysFrom1601To1970;
    uint64_t ticks = static_cast<uint64_t>(days * 86400 + hour * 3600 + minute * 60 + second) *
                     static_cast<uint64_t>(kTicksPerSecond);
    fileTime->dwLowDateTime = static_cast<DWORD>(ticks);
    fileTime->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return TRUE;
}

namespace {

struct timespec ToTimespec(const FILETIME* ft) {
    struct timespec ts;
    // A null time means "leave as it is": UTIME_OMIT makes futimens skip that entry and ignore
    // tv_sec.
    if (ft == nullptr) {
        ts.tv_sec = 0;
        ts.tv_nsec = UTIME_OMIT;
        return ts;
    }
    uint64_t ticks = (uint64_t(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
    int64_t unixTicks = static_cast<int64_t>(ticks) - kDaysFrom1601To1970 * 86400 * kTicksPerSecond;
    ts.tv_sec = static_cast<time_t>(unixTicks / kTicksPerSecond);
    ts.tv_nsec = static_cast<long>((unixTicks % kTicksPerSecond) * 100);
    return ts;
}

}  // namespace

BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite) {
    // No creation time here: the access and modification times carry the entry's date.
    struct timespec times[2] = {ToTimespec(lastAccess), ToTimespec(lastWrite)};
    // The handle's pointer value is itself the file descriptor. futimens takes the access time
    // first, then the modification time.
    return futimens(static_cast<int>(reinterpret_cast<intptr_t>(file)), times) == 0 ? TRUE : FALSE;
}
