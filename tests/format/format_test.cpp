// format_test.cpp — the format's rules checked against values worked out by hand: DOS times both
// ways (and the platform's stand-in for the system's date call on the same table), the two parts
// of a stored name, the media's sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "format/dos_time.h"
#include "format/media_sizes.h"
#include "format/stored_name.h"
#include "format/volume_names.h"
#include "platform/platform.h"
#include "quillon_writer.h"

namespace {

struct DosCase {
    uint16_t date, time;
    bool valid;
    int64_t seconds;  // since 1970, UTC, from a calendar (not from the code under test)
    const char* dateText;
    const char* timeText;
};

const DosCase kDosCases[] = {
    {(0 << 9) | (1 << 5) | 1, 0, true, 315532800, "1980-01-01", "00:00:00"},
    {(15 << 9) | (6 << 5) | 1, (12 << 11), true, 802008000, "1995-06-01", "12:00:00"},
    {(16 << 9) | (1 << 5) | 15, (17 << 11) | (45 << 5) | 29, true, 821727958, "1996-01-15", "17:45:58"},
    {(20 << 9) | (2 << 5) | 29, (23 << 11) | (59 << 5) | 29, true, 951868798, "2000-02-29", "23:59:58"},
    {(127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29, true, 4354819198, "2107-12-31", "23:59:58"},
    {(21 << 9) | (2 << 5) | 29, 0, false, 0, "2001-02-29", "00:00:00"},   // no leap day in 2001
    {(20 << 9) | (13 << 5) | 1, 0, false, 0, "2000-13-01", "00:00:00"},   // month 13
    {(20 << 9) | (0 << 5) | 1, 0, false, 0, "2000-00-01", "00:00:00"},    // month 0
    {(20 << 9) | (1 << 5) | 0, 0, false, 0, "2000-01-00", "00:00:00"},    // day 0
    {(20 << 9) | (1 << 5) | 1, (24 << 11), false, 0, "2000-01-01", "24:00:00"},
    {(20 << 9) | (1 << 5) | 1, (60 << 5), false, 0, "2000-01-01", "00:60:00"},
    {(20 << 9) | (1 << 5) | 1, 30, false, 0, "2000-01-01", "00:00:60"},
};

TEST(DosTime, WordsToSecondsAndTextAgainstTheCalendar) {
    for (const DosCase& c : kDosCases) {
        SCOPED_TRACE(std::string(c.dateText) + " " + c.timeText);
        int64_t seconds = -1;
        EXPECT_EQ(quillon::UnixFromDosStamp(c.date, c.time, &seconds), c.valid);
        if (c.valid) {
            EXPECT_EQ(seconds, c.seconds);
        }
        EXPECT_EQ(quillon::DosDateText(c.date), c.dateText);
        EXPECT_EQ(quillon::DosTimeText(c.time), c.timeText);
        // The system's date call (the platform's stand-in for it off Windows) reads the valid words the
        // same way; what it makes of the others is its own (Wine takes 2001-02-29 for March 1).
        FILETIME fileTime;
        if (c.valid) {
            ASSERT_TRUE(DosDateTimeToFileTime(c.date, c.time, &fileTime));
            const uint64_t ticks = (uint64_t(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
            EXPECT_EQ(int64_t(ticks / 10000000) - 11644473600, c.seconds);
        }
        if (c.valid) {
            const quillon::DosStamp stamp = quillon::DosStampFromUnix(c.seconds);
            EXPECT_EQ(stamp.date, c.date);
            EXPECT_EQ(stamp.time, c.time);
            EXPECT_FALSE(stamp.clamped);
        }
    }
}

TEST(DosTime, SecondsOutsideTheRangeClampToItsEnds) {
    struct Case {
        int64_t seconds;
        uint16_t date, time;
        bool clamped;
    } cases[] = {
        {315532801, (0 << 9) | (1 << 5) | 1, 0, false},  // odd seconds round down
        {315532799, (0 << 9) | (1 << 5) | 1, 0, true},   // 1979-12-31 23:59:59
        {-1, (0 << 9) | (1 << 5) | 1, 0, true},
        {INT64_MIN, (0 << 9) | (1 << 5) | 1, 0, true},
        {4354819200, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29, true},  // 2108-01-01
        {INT64_MAX, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29, true},
    };
    for (const Case& c : cases) {
        const quillon::DosStamp stamp = quillon::DosStampFromUnix(c.seconds);
        EXPECT_EQ(stamp.date, c.date) << c.seconds;
        EXPECT_EQ(stamp.time, c.time) << c.seconds;
        EXPECT_EQ(stamp.clamped, c.clamped) << c.seconds;
    }
}

// Extraction without paths keeps the file-name part (the launcher's rule) or the last component
// (the C interface's QUILLON_JUNK_PATHS): they differ where a space stands before a separator.
TEST(StoredName, FileNamePartAndLastComponent) {
    struct Case {
        const char* name;
        const char* fileNamePart;
        const char* lastComponent;
    } cases[] = {
        {"FILE.DLL", "FILE.DLL", "FILE.DLL"},
        {"SYS\\FILE.DLL", "FILE.DLL", "FILE.DLL"},
        {"MY DIR\\FILE.DLL", "MY DIR\\FILE.DLL", "FILE.DLL"},
        {"A:B\\C D\\E", "C D\\E", "E"},
        {"a/b", "a/b", "b"},  // "/" is no separator of the file-name part
        {"DIR\\", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(quillon::StoredFileNamePart(c.name), c.fileNamePart) << c.name;
        EXPECT_STREQ(quillon::LastComponentOf(c.name), c.lastComponent) << c.name;
    }
}

TEST(Media, NamesToBytesThroughTheLibrary) {
    struct Case {
        const char* name;
        int status;
        uint64_t bytes;
    } cases[] = {
        {"1.44m", QUILLON_OK, 2847u * 512u}, {"1.2M", QUILLON_OK, 2371u * 512u}, {"720k", QUILLON_OK, 1426u * 512u},
        {"360K", QUILLON_OK, 708u * 512u},   {"cd650", QUILLON_OK, 681574400},   {"CD700", QUILLON_OK, 734003200},
        {"1.44", QUILLON_INVALID_ARGUMENT, 0}, {"", QUILLON_INVALID_ARGUMENT, 0}, {nullptr, QUILLON_INVALID_ARGUMENT, 0},
    };
    for (const Case& c : cases) {
        uint64_t bytes = 0;
        EXPECT_EQ(quillon_medium_size(c.name, &bytes), c.status) << (c.name ? c.name : "null");
        EXPECT_EQ(bytes, c.bytes) << (c.name ? c.name : "null");
    }
    int count = 0;
    while (quillon_medium_name(count) != nullptr) ++count;
    EXPECT_EQ(count, 6);
    EXPECT_STREQ(quillon_medium_name(0), "1.44m");
    EXPECT_EQ(quillon_medium_name(-1), nullptr);
}

}  // namespace

// A later volume's name: the extension becomes the number in at least three digits, as many as the
// number needs past that, with the sign of a number no reader asks for kept as it was written.
TEST(VolumeNames, TheNumberInAtLeastThreeDigits) {
    const struct {
        const char* previous;
        int number;
        const char* expected;
    } cases[] = {
        {"setup.q", 2, "setup.002"},     {"setup.002", 10, "setup.010"}, {"setup.010", 999, "setup.999"},
        {"setup.999", 1000, "setup.1000"}, {"d.x/pack", 2, "d.x/pack.002"}, {"pack.", 7, "pack..007"},
        {"pack.q", 2147483647, "pack.2147483647"}, {"pack.q", -5, "pack.-005"}, {"pack.q", 0, "pack.000"},
    };
    for (const auto& c : cases) EXPECT_EQ(quillon::NextVolumeName(c.previous, c.number), c.expected) << c.number;
}
