// Output files: cutting paths into parts, making directories, creating files with their directories.
#include <gtest/gtest.h>

#include <string>

#include "archive/output_file.h"
#include "platform/platform.h"
#include "tests/support/test_paths.h"

using namespace testing_support;

namespace {

// The name begins after the last backslash or colon that stands before the first space. In "C:\MY
// DIR\FILE.DLL" the space ends the search before the second backslash is seen, so "MY
// DIR\FILE.DLL" comes back, directory included.
TEST(PathParts, FileNamePart) {
    struct Case { const char* path; const char* part; } cases[] = {
        {"C:\\DIR\\FILE.DLL", "FILE.DLL"}, {"FILE.DLL", "FILE.DLL"}, {"C:FILE.DLL", "FILE.DLL"}, {"DIR\\", ""},
        {"MY DIR\\FILE.DLL", "MY DIR\\FILE.DLL"}, {"C:\\MY DIR\\FILE.DLL", "MY DIR\\FILE.DLL"},
        {"C:\\DIR\\MY FILE.DLL", "MY FILE.DLL"}, {"", ""}};
    for (const auto& c : cases) EXPECT_STREQ(GetFileNamePart(c.path), c.part) << c.path;
}

// The extension runs from the first dot of the last path part, not from the last dot: "PACK.OLD.Q"
// gives "OLD.Q". A dot in a directory name does not count.
TEST(PathParts, ExtensionPart) {
    struct Case { const char* path; const char* extension; } cases[] = {
        {"FILE.DLL", "DLL"}, {"PACK.OLD.Q", "OLD.Q"}, {"FILE", ""}, {"C:\\DIR.X\\FILE", ""}, {"FILE.", ""}};
    for (const auto& c : cases) EXPECT_STREQ(GetExtensionPart(c.path), c.extension) << c.path;
}

// The separator before the file name is dropped, except after a drive, where "C:\" must stay
// distinct from "C:". A lone leading backslash is lost: "\FILE.DLL" gives an empty directory.
TEST(PathParts, DirectoryPart) {
    struct Case { const char* path; const char* directory; } cases[] = {
        {"C:\\DIR\\FILE.DLL", "C:\\DIR"}, {"C:\\FILE.DLL", "C:\\"}, {"C:FILE.DLL", "C:"}, {"C:\\DIR\\", "C:\\DIR"},
        {"\\FILE.DLL", ""}, {"FILE.DLL", ""}, {"X", ""}, {"", ""}};
    for (const auto& c : cases) {
        char dst[64];
        EXPECT_STREQ(GetDirectoryPart(dst, c.path), c.directory) << c.path;
    }
}

TEST(Directories, MakesEveryLevelAndAcceptsExistingOnes) {
    TempDir dir;
    std::string path = dir / "A\\B\\C";
    // MakeDirectoryPath takes a mutable string, so it gets a terminated copy rather than the
    // std::string itself.
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    EXPECT_EQ(MakeDirectoryPath(buffer.data()), 1);
    EXPECT_EQ(std::string(buffer.data()), path);  // restored after the walk
    EXPECT_EQ(ListTree(dir.path()), (std::vector<std::string>{"A", "A/B", "A/B/C"}));
    EXPECT_EQ(MakeDirectoryPath(buffer.data()), 1);
    EXPECT_EQ(MakeDirectory(dir.path().c_str()), 1);
    // A bare drive has no level to create and counts as success.
    char drive[] = "C:";
    EXPECT_EQ(MakeDirectoryPath(drive), 1);
    WriteFileBytes(dir / "file", {1});
    EXPECT_EQ(MakeDirectory((dir / "file").c_str()), 0);  // a file is no directory
}

TEST(CreateOutputFile, MakesItsDirectoriesAndTruncates) {
    TempDir dir;
    const std::string path = dir / "OUT\\SUB\\FILE.DLL";
    int32_t file = CreateOutputFile(path.c_str());
    ASSERT_NE(file, -1);
    // Six bytes go in first, so that a second opening without truncation would leave "xbcdef" and
    // be noticed.
    platform::hwrite(file, "abcdef", 6);
    ASSERT_TRUE(CommitOutputFile(file));
    file = CreateOutputFile(path.c_str());
    ASSERT_NE(file, -1);
    platform::hwrite(file, "x", 1);
    // A DOS date packs years since 1980 from bit 9, the month from bit 5 and the day below; the
    // time has its hour from bit 11. The time is set after the last write, and committing must
    // keep it.
    SetOutputFileTime(file, static_cast<uint16_t>((15 << 9) | (6 << 5) | 1), static_cast<uint16_t>(12 << 11));
    ASSERT_TRUE(CommitOutputFile(file));
    EXPECT_EQ(ReadFileBytes(path), std::vector<uint8_t>{'x'});
    EXPECT_EQ(ModificationTime(path), 802008000);  // 12:00:00 UTC on 1 June 1995
}

// The sink is a plain function, so what it collects must live in a static member. That outlasts a
// test, hence the clear() before use.
struct BoxLog {
    static std::vector<std::string> boxes;
    static int Sink(const char* text, const char* caption, unsigned type) {
        boxes.push_back(std::string(caption) + "|" + text + "|" + std::to_string(type));
        return IDOK;
    }
};
std::vector<std::string> BoxLog::boxes;

TEST(CreateOutputFile, TellsOfAFailureInAMessageBox) {
    TempDir dir;
    BoxLog::boxes.clear();
    fault::SetMessageBoxSink(BoxLog::Sink);
    WriteFileBytes(dir / "BLOCK", {1});  // a file where a directory is needed
    const std::string path = dir / "BLOCK\\FILE.DLL";
    EXPECT_EQ(CreateOutputFile(path.c_str()), -1);
    // The name alone has 204 characters, more than the 128 bytes of an OFSTRUCT path, so the
    // parsing step already fails and the box quotes the path as it was passed in.
    const std::string tooLong = dir / (std::string(200, 'n') + ".DLL");
    EXPECT_EQ(CreateOutputFile(tooLong.c_str()), -1);
    // The sink is removed before the ASSERT below, which would leave the function early on
    // failure.
    fault::SetMessageBoxSink(nullptr);
    ASSERT_EQ(BoxLog::boxes.size(), 2u);
    // The first box names the qualified path; the system may spell it differently from ours.
    EXPECT_EQ(BoxLog::boxes[0].rfind("OpenFile failed|File name '", 0), 0u) << BoxLog::boxes[0];
    EXPECT_NE(BoxLog::boxes[0].find("FILE.DLL', error code = "), std::string::npos) << BoxLog::boxes[0];
    EXPECT_EQ(BoxLog::boxes[1].rfind("OF_PARSE failed|File name '" + tooLong + "', error code = ", 0), 0u) << BoxLog::boxes[1];
}

}  // namespace
