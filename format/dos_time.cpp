// dos_time.cpp — civil dates in universal time, without the C library's time zone.
#include "format/dos_time.h"

#include <cstdio>

namespace quillon {
namespace {

// Converts between seconds since 1970 and packed DOS date and time words by integer arithmetic
// alone. DosStampFromUnix splits the seconds into a day and a second of that day, finds the civil
// date, clamps it and packs the words; UnixFromDosStamp unpacks them, checks the fields and goes
// back through DaysFromCivil. Both day conversions count years from March, which puts the leap day
// at a year's end. The text functions unpack and print without checks.
constexpr int kFirstYear = 1980;
// The date word has 7 bits for the year, so it counts 0 to 127 from 1980.
constexpr int kLastYear = kFirstYear + 127;

// Proleptic Gregorian date of a day count since 1970-01-01.
void CivilFromDays(int64_t days, int* year, unsigned* month, unsigned* day) {
    // Moves day 0 from 1970-01-01 to 0000-03-01, the start of a 400-year era of 146097 days.
    days += 719468;
    // Division truncates toward zero, so a negative count is lowered first to get the floor; doe
    // then stays within 0 to 146096.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // From March the month lengths repeat every five months, or 153 days. Day 31 of the year gives
    // mp = 157 / 153 = 1, April, and a day of 31 - 31 + 1 = 1.
    const unsigned mp = (5 * doy + 2) / 153;
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (*month <= 2 ? 1 : 0));
}

// Days since 1970-01-01 of a proleptic Gregorian date (years from 1980 only, so no era below zero).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
    // January and February belong to the year that began the March before.
    year -= month <= 2;
    const int64_t era = year / 400;
    const auto yoe = static_cast<unsigned>(year - era * 400);
    const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool IsLeap(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

DosStamp DosStampFromUnix(int64_t seconds) {
    DosStamp stamp;
    // Days far outside the DOS range clamp anyway; bounding them first keeps the arithmetic in range.
    constexpr int64_t kBound = int64_t(1) << 40;
    if (seconds < -kBound) seconds = -kBound;
    if (seconds > kBound) seconds = kBound;
    // Rounds down to the earlier day before 1970 too: -1 second gives day -1 and second 86399 of
    // it.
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
        // The time word holds half seconds' count, 59 / 2 = 29, so this end reads back as
        // 23:59:58.
        year = kLastYear, month = 12, day = 31, secondOfDay = 86399;
    }
    const auto hour = static_cast<unsigned>(secondOfDay / 3600);
    const auto minute = static_cast<unsigned>(secondOfDay / 60 % 60);
    const auto second = static_cast<unsigned>(secondOfDay % 60);
    stamp.date = DosDate(static_cast<unsigned>(year), month, day);
    stamp.time = DosTime(hour, minute, second);
    return stamp;
}

bool UnixFromDosStamp(uint16_t date, uint16_t time, int64_t* seconds) {
    const unsigned year = 1980u + (date >> 9), month = (date >> 5) & 0x0Fu, day = date & 0x1Fu;
    const unsigned hour = time >> 11, minute = (time >> 5) & 0x3Fu, second = (time & 0x1Fu) * 2u;
    static const unsigned kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Has to come before the table lookup, which month 0 or 13 to 15 would take out of bounds.
    if (month < 1 || month > 12 || day < 1) return false;
    const unsigned monthDays = kMonthDays[month - 1] + (month == 2 && IsLeap(year) ? 1u : 0u);
    if (day > monthDays || hour > 23 || minute > 59 || second > 59) return false;
    *seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

std::string DosDateText(uint16_t date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", 1980u + (date >> 9), (date >> 5) & 0x0Fu, date & 0x1Fu);
    return text;
}

std::string DosTimeText(uint16_t time) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", time >> 11, (time >> 5) & 0x3Fu, (time & 0x1Fu) * 2u);
    return text;
}

}  // namespace quillon
