// dos_stamp.cpp — civil dates in universal time, without the C library's time zone.
#include "encoder/dos_stamp.h"

namespace encoder {
namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = kFirstYear + 127;

// Proleptic Gregorian date of a day count since 1970-01-01.
void CivilFromDays(int64_t days, int* year, unsigned* month, unsigned* day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (*month <= 2 ? 1 : 0));
}

}  // namespace

DosStamp DosStampFromUnix(int64_t seconds) {
    DosStamp stamp;
    // Days far outside the DOS range clamp anyway; bounding them first keeps the arithmetic in range.
    constexpr int64_t kBound = int64_t(1) << 40;
    if (seconds < -kBound) seconds = -kBound;
    if (seconds > kBound) seconds = kBound;
    int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    int64_t secondOfDay = seconds - days * 86400;
    int year;
    unsigned month, day;
    CivilFromDays(days, &year, &month, &day);
    if (year < kFirstYear) {
        stamp.clamped = true;
        year = kFirstYear, month = 1, day = 1, secondOfDay = 0;
    } else if (year > kLastYear) {
        stamp.clamped = true;
        year = kLastYear, month = 12, day = 31, secondOfDay = 86399;
    }
    const auto hour = static_cast<unsigned>(secondOfDay / 3600);
    const auto minute = static_cast<unsigned>(secondOfDay / 60 % 60);
    const auto second = static_cast<unsigned>(secondOfDay % 60);
    stamp.date = static_cast<uint16_t>(((year - kFirstYear) << 9) | (month << 5) | day);
    stamp.time = static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
    return stamp;
}

}  // namespace encoder
