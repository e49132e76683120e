// Platform services: the results and failure values the reader relies on, identical on our POSIX
// layer and on real Win32 (the same tests run under Wine).
#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
#include "tests/support/test_paths.h"
#ifdef _WIN32
#include "platform/win32/file_by_handle.h"
#endif

using testing_support::TempDir;

namespace {

// Pins down the return values, error values and side effects of the platform layer: text and
// code-page calls, file calls, DOS times, and the fault plan that makes chosen calls fail. Most
// tests work on literals or on files in a temporary directory. The code page and the armed plan
// outlive a single call, so a test that changes them has to put them back: this guard returns to
// code page 1252 on destruction, and the fault tests disarm their plan before checking results.
struct CodePageGuard {
    ~CodePageGuard() { platform::SetAnsiCodePage(1252); }
};

// The precision pads to at least three digits and never cuts: 2 gives "002" and 65536 stays whole.
// The return value is the length without the terminator.
TEST(PlatformText, FormatsVolumeNumbers) {
    char buffer[32];
    struct Case { int value; const char* text; } cases[] = {{2, "002"}, {10, "010"}, {999, "999"}, {1000, "1000"}, {65536, "65536"}};
    for (const auto& c : cases) {
        EXPECT_EQ(wsprintfA(buffer, "%.3d", c.value), static_cast<int>(std::strlen(c.text)));
        EXPECT_STREQ(buffer, c.text);
    }
    // The value lies above the largest signed 32-bit number; treated as signed it would print as
    // -294967296.
    wsprintfA(buffer, "%s=%u", "a", 4000000000u);
    EXPECT_STREQ(buffer, "a=4000000000");
}

// Subtracting 0x20 is not enough in 1252: 0xFF has its capital at 0x9F, and 0xF7 is the division
// sign, which must stay.
TEST(PlatformText, UpperCasesCodePage1252InPlace) {
    char text[] = "runlib.dll \xe9\xe0\xff\xf7";
    EXPECT_EQ(CharUpperA(text), text);
    EXPECT_STREQ(text, "RUNLIB.DLL \xc9\xc0\x9f\xf7");
}

// The byte 0x82 is a lead byte in code page 932 but a whole character in 1252, so each step moves
// by one. Stepping back from the start stays at the start.
TEST(PlatformText, StepsSingleBytesInCodePage1252) {
    const char text[] = "a\x82\\";
    EXPECT_EQ(CharNextA(text), text + 1);
    EXPECT_EQ(CharNextA(text + 3), text + 3);  // the end stays the end
    EXPECT_EQ(CharPrevA(text, text + 3), text + 2);
    EXPECT_EQ(CharPrevA(text, text), text);
}

TEST(PlatformText, NeverSplitsADoubleByteCharacter) {
    // Constructed before the switch, so 1252 comes back on a skip as well.
    CodePageGuard guard;
    if (!platform::SetAnsiCodePage(932)) GTEST_SKIP() << "the system's own code page is in force";
    // 0x95 0x5C is one character whose trail byte looks like a backslash.
    const char text[] = "a\x95\\b";
    EXPECT_EQ(CharNextA(text + 1), text + 3);
    // The byte just before text + 3 is 0x5C and looks like a character by itself; only knowing the
    // lead byte in front of it gives the right step of two.
    EXPECT_EQ(CharPrevA(text, text + 3), text + 1);
    EXPECT_EQ(CharPrevA(text, text + 4), text + 3);
    char upper[] = "x\x95zy";  // 'z' is a trail byte here, not a letter
    CharUpperA(upper);
    EXPECT_STREQ(upper, "X\x95zY");
}

// The reversal happens in the caller's buffer, and a null string has length 0.
TEST(PlatformText, ReversesAndCompares) {
    char text[] = "0,302";
    EXPECT_STREQ(platform::strrev(text), "203,0");
    EXPECT_EQ(platform::mbscmp(reinterpret_cast<const unsigned char*>("ABC"), reinterpret_cast<const unsigned char*>("ABC")), 0);
    EXPECT_NE(platform::mbscmp(reinterpret_cast<const unsigned char*>("ABC"), reinterpret_cast<const unsigned char*>("ABD")), 0);
    EXPECT_EQ(lstrlenA(nullptr), 0);
}

// Five bytes read in fours come as 4, 1 and 0, so a short count is no error and zero marks the
// end.
TEST(PlatformFiles, ReadGivesCountThenZeroAtTheEnd) {
    TempDir dir;
    testing_support::WriteFileBytes(dir / "v.q", {1, 2, 3, 4, 5});
    HFILE file = platform::lopen((dir / "v.q").c_str(), OF_READ | OF_SHARE_DENY_WRITE);
    ASSERT_NE(file, HFILE_ERROR);
    unsigned char buffer[4];
    EXPECT_EQ(platform::lread(file, buffer, 4), 4u);
    EXPECT_EQ(platform::lread(file, buffer, 4), 1u);
    // A short read fills the buffer from its start; the bytes behind the count are left over from
    // the read before.
    EXPECT_EQ(buffer[0], 5);
    EXPECT_EQ(platform::lread(file, buffer, 4), 0u);
    EXPECT_EQ(platform::lclose(file), 0);
    EXPECT_EQ(platform::lopen((dir / "missing.q").c_str(), OF_READ | OF_SHARE_DENY_WRITE), HFILE_ERROR);
    // Opening a directory must fail here too, although a plain POSIX open for reading would
    // succeed.
    EXPECT_EQ(platform::lopen(dir.path().c_str(), OF_READ | OF_SHARE_DENY_WRITE), HFILE_ERROR);
}

TEST(PlatformFiles, ParseQualifiesThenCreateTruncates) {
    TempDir dir;
    const std::string target = dir / "out.bin";
    testing_support::WriteFileBytes(target, {9, 9, 9});
    OFSTRUCT ofs;
    // The directory "sub" does not exist: the ".." is resolved in the text of the path alone.
    ASSERT_NE(platform::OpenFile((dir / "sub\\..\\out.bin").c_str(), &ofs, OF_PARSE), HFILE_ERROR);
    char ansi[OFS_MAXPATHNAME];
    // OpenFile stores its path in the OEM character set, so it is converted before it is compared
    // or passed on.
    OemToCharA(ofs.szPathName, ansi);
    EXPECT_STREQ(ansi, target.c_str());
    HFILE file = platform::OpenFile(ansi, &ofs, OF_CREATE | OF_REOPEN);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(platform::hwrite(file, "ab", 2), 2);
    platform::lclose(file);
    // The three old bytes are gone, which shows that creating truncated the file.
    EXPECT_EQ(testing_support::ReadFileBytes(target), (std::vector<uint8_t>{'a', 'b'}));

    const std::string unreachable = dir / "no\\such\\dir\\x";
    ASSERT_NE(platform::OpenFile(unreachable.c_str(), &ofs, OF_PARSE), HFILE_ERROR);  // parsing looks at no disk
    EXPECT_EQ(platform::OpenFile(unreachable.c_str(), &ofs, OF_CREATE | OF_REOPEN), HFILE_ERROR);
    EXPECT_NE(ofs.nErrCode, 0);
}

TEST(PlatformFiles, DirectoriesAndAttributes) {
    TempDir dir;
    const std::string sub = dir / "d";
    // This value has all bits set, so a missing path would pass a bare test of the directory bit;
    // it needs a comparison of its own.
    EXPECT_EQ(GetFileAttributesA(sub.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(platform::mkdir(sub.c_str()), 0);
    EXPECT_NE(platform::mkdir(sub.c_str()), 0);
    EXPECT_TRUE(GetFileAttributesA(sub.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    testing_support::WriteFileBytes(sub + "\\f", {1});
    EXPECT_FALSE(GetFileAttributesA((sub + "\\f").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(platform::unlink((sub + "\\f").c_str()), 0);
    EXPECT_NE(platform::unlink((sub + "\\f").c_str()), 0);
}

// The expected number is noon UTC: 9282 days from 1970 times 86400 is 801964800, and twelve hours
// add 43200. Any local time offset would shift it.
TEST(PlatformTime, DosTimesAreTakenAsUniversalTime) {
    TempDir dir;
    const std::string path = dir / "t.bin";
    testing_support::WriteFileBytes(path, {});
    // 12:00:00 on 1 June 1995.
    const WORD dosDate = static_cast<WORD>((15 << 9) | (6 << 5) | 1), dosTime = static_cast<WORD>(12 << 11);
    FILETIME ft;
    ASSERT_TRUE(DosDateTimeToFileTime(dosDate, dosTime, &ft));
    OFSTRUCT ofs;
    platform::OpenFile(path.c_str(), &ofs, OF_PARSE);
    HFILE file = platform::OpenFile(path.c_str(), &ofs, OF_CREATE | OF_REOPEN);
    ASSERT_NE(file, HFILE_ERROR);
    // The int handle is widened to pointer size before it becomes a HANDLE. The times are set
    // while the file is still open.
    SetFileTime(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file)), &ft, &ft, &ft);
    platform::lclose(file);
    EXPECT_EQ(testing_support::ModificationTime(path), 802008000);
    // The month field has four bits and can hold 13, so the conversion has to reject it.
    EXPECT_FALSE(DosDateTimeToFileTime(static_cast<WORD>((15 << 9) | (13 << 5) | 1), 0, &ft));  // month 13
}

// Failures start at the second allocation and last for two, so b and c fail. One count runs across
// LocalAlloc and GlobalAlloc, and only a and d are there to be freed.
TEST(PlatformSeam, FailsTheChosenAllocationsOnly) {
    fault::Plan plan;
    plan.failAllocationAt = 2;
    plan.failAllocationCount = 2;
    fault::Arm(plan);
    void* a = platform::LocalAlloc(LMEM_FIXED, 16);
    void* b = platform::LocalAlloc(LMEM_FIXED, 16);
    void* c = platform::GlobalAlloc(GMEM_FIXED, 16);
    void* d = platform::GlobalAlloc(GMEM_FIXED, 16);
    fault::Disarm();
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_NE(d, nullptr);
    LocalFree(a);
    GlobalFree(d);
}

#ifdef _WIN32
// The by-handle call is looked up, not imported: it works where the system has it, and where it is
// missing (the seam's older system) it fails as the system's own stubs do, changing nothing.
TEST(PlatformSeam, ActsAsASystemWithoutInformationByHandle) {
    TempDir dir;
    for (const bool older : {true, false}) {
        testing_support::WriteFileBytes(dir / "a", {'a'});
        // Marking a file for deletion needs DELETE access on the handle.
        HANDLE file = CreateFileA((dir / "a").c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        FILE_DISPOSITION_INFO disposition;
        disposition.DeleteFile = TRUE;
        fault::Plan plan;
        plan.withoutInformationByHandle = older;
        fault::Arm(plan);
        // Clears the last error so that a stale code cannot pass for this call's. It is read back
        // right after the call, before Disarm and CloseHandle can change it.
        SetLastError(0);
        const BOOL done = platform::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
        const DWORD error = GetLastError();
        fault::Disarm();
        // The deletion takes effect when the handle closes, so the file's existence is tested only
        // after this.
        CloseHandle(file);
        EXPECT_EQ(done, older ? FALSE : TRUE) << older;
        if (older) {
            EXPECT_EQ(error, DWORD(ERROR_CALL_NOT_IMPLEMENTED));
        }
        EXPECT_EQ(testing_support::FileExists(dir / "a"), older) << older;
    }
}
#endif

}  // namespace
