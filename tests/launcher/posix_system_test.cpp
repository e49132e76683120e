// posix_system_test.cpp — the system services that only exist as ours away from Windows: the
// private Windows directory, starting a program, and the version word a test can ask for from
// outside.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/system.h"

namespace {

namespace fs = std::filesystem;

// Checks the POSIX versions of the Windows directory lookup, program start and version word
// against real files, modes and links. Most tests build a small tree under a private temporary
// directory, pass one path through an environment variable and look at whether it is accepted or
// refused. The returned path may be spelled differently from the one asked for, so identity is
// judged by device and inode. Environment and modes belong to the whole process and file system,
// so the order of setting, calling and restoring matters.
bool SameFile(const fs::path& a, const fs::path& b) {
    struct stat x, y;
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

fs::path Native(const std::string& windowsForm) {
    std::string native = windowsForm;
    for (char& c : native)
        if (c == '\\') c = '/';
    return native;
}

// Sets the variable for this one call only. A result of 0 means refused, and a length of 256 or
// more means the buffer was too small; both come back as "".
std::string WindowsDirectoryFor(const std::string& chosen) {
    setenv("QUILLON_WINDOWS_DIR", chosen.c_str(), 1);
    char buffer[256];
    UINT length = GetWindowsDirectoryA(buffer, sizeof buffer);
    unsetenv("QUILLON_WINDOWS_DIR");
    return length > 0 && length < sizeof buffer ? std::string(buffer) : std::string();
}

class WindowsDirectory : public ::testing::Test {
protected:
    fs::path base;
    void SetUp() override {
        if (!platform::TestSettingsHonoured()) GTEST_SKIP() << "this build takes no QUILLON_WINDOWS_DIR";
        // mkdtemp writes the final name over the X's, so this has to be a writable array. The
        // directory it makes has mode 0700.
        char pattern[] = "/tmp/qwinXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base = pattern;
    }
    // Also runs after SetUp has skipped, when base is still empty. The error code keeps a failed
    // removal from throwing.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
};

TEST_F(WindowsDirectory, IsMadePrivateAndGivenInWindowsForm) {
    // Neither share nor windows exists yet, so the lookup has to make both.
    const fs::path made = base / "share" / "windows";
    std::string windowsForm = WindowsDirectoryFor(made.string());
    ASSERT_FALSE(windowsForm.empty()) << platform::WindowsDirectoryProblem();
    // It names the directory's descriptor; people are shown the directory's own name.
    EXPECT_EQ(windowsForm.find('/'), std::string::npos) << windowsForm;
    EXPECT_TRUE(SameFile(Native(windowsForm), made));
    EXPECT_EQ(platform::DescribePath((windowsForm + "\\install.exe").c_str()), (made / "install.exe").string());
    struct stat info;
    // lstat does not follow links, so a link to a directory would fail the next check.
    ASSERT_EQ(lstat(made.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(WindowsDirectory, IsRefusedWhenOthersCouldReachIt) {
    const fs::path open = base / "open";
    fs::create_directory(open);
    // Others could read this directory but not write to it, and that is already enough for a
    // refusal.
    chmod(open.c_str(), 0755);
    EXPECT_EQ(WindowsDirectoryFor(open.string()), "");

    const fs::path target = base / "target", link = base / "link";
    fs::create_directory(target);
    // The target alone would have the right mode, so the refusal below comes from the link.
    chmod(target.c_str(), 0700);
    fs::create_directory_symlink(target, link);
    EXPECT_EQ(WindowsDirectoryFor(link.string()), "");

    const fs::path file = base / "file";
    FILE* f = std::fopen(file.c_str(), "w");
    std::fclose(f);
    EXPECT_EQ(WindowsDirectoryFor(file.string()), "");
}

TEST_F(WindowsDirectory, EveryDirectoryAboveItIsJudgedToo) {
    struct Case {
        const char* what;
        mode_t parentMode;
        mode_t directoryMode;
        bool accepted;
    } cases[] = {
        {"a parent others may write to", 0777, 0700, false},
        {"a parent its group may write to", 0770, 0700, false},
        {"a sticky parent, like /tmp", 01777, 0700, true},
        {"an ordinary parent", 0755, 0700, true},
        {"a sticky parent above a directory that is not 0700", 01777, 0500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path parent = base / "parent", directory = parent / "windows";
        fs::remove_all(parent);
        fs::create_directories(directory);
        // The umask trims the modes of newly made directories, so each mode is set explicitly.
        chmod(parent.c_str(), c.parentMode);
        chmod(directory.c_str(), c.directoryMode);
        const std::string given = WindowsDirectoryFor(directory.string());
        EXPECT_EQ(!given.empty(), c.accepted) << platform::WindowsDirectoryProblem();
        if (!c.accepted) {
            // The message has to name a path under base, so that the user can tell which directory
            // is at fault.
            EXPECT_NE(platform::WindowsDirectoryProblem().find(base.string()), std::string::npos);
        }
        // Entries of a directory without write permission cannot be removed, so the 0500 case gets
        // its mode back before the cleanup.
        chmod(directory.c_str(), 0700);
    }
    // A directory of this user's alone vouches for those above it: nobody else can put one in its
    // place that would pass, and what lies below it is out of others' reach.
    const fs::path own = base / "own", shared = own / "shared", directory = shared / "windows";
    fs::create_directories(directory);
    chmod(directory.c_str(), 0700);
    // From the bottom up the modes are now 0700, 0700, 0777: shared is private and shields windows
    // from the open directory above it.
    chmod(own.c_str(), 0777);
    chmod(shared.c_str(), 0700);
    EXPECT_NE(WindowsDirectoryFor(directory.string()), "") << "a shared directory above one of ours alone";
    chmod(own.c_str(), 0700);
    // With the modes swapped, others can write to the direct parent and could replace windows
    // itself, so the private directory further up does not help.
    chmod(shared.c_str(), 0777);
    EXPECT_EQ(WindowsDirectoryFor(directory.string()), "") << "a shared directory between ours";
    // Others may list shared now but not change it, which is enough for a parent.
    chmod(shared.c_str(), 0755);
    EXPECT_NE(WindowsDirectoryFor(directory.string()), "");
}

// The returned path leads through an open descriptor, which follows the directory through a
// rename. It has to stay open after the lookup returns, or the file made below would not land in
// moved.
TEST_F(WindowsDirectory, IsTheOneCheckedEvenWhenItsNameIsTakenAfterwards) {
    const fs::path directory = base / "windows", moved = base / "moved", planted = base / "planted";
    fs::create_directory(directory);
    chmod(directory.c_str(), 0700);
    const std::string given = WindowsDirectoryFor(directory.string());
    ASSERT_NE(given, "");
    // Someone who could rename it puts a directory of theirs, or a link, in its place.
    fs::rename(directory, moved);
    fs::create_directory(planted);
    fs::create_directory_symlink(planted, directory);
    FILE* f = std::fopen((Native(given) / "install.exe").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(fs::exists(moved / "install.exe"));
    EXPECT_TRUE(fs::is_empty(planted));
}

TEST(StartProgram, RunsNothingThroughALinkAndMakesNothingElseExecutable) {
    char pattern[] = "/tmp/qrunXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern, victim = dir / "victim", link = dir / "install.exe";
    {
        FILE* f = std::fopen(victim.c_str(), "w");
        std::fputs("#!/bin/sh\ntouch ran\n", f);
        std::fclose(f);
    }
    // Without an execute bit the script could run only if the start added one, and through the
    // link that would change victim.
    chmod(victim.c_str(), 0600);
    fs::create_symlink(victim, link);
    std::string program = link.string(), line = program + " x";
    for (char& c : program)
        if (c == '/') c = '\\';
    STARTUPINFOA startup{};
    PROCESS_INFORMATION process{};
    // The command line is passed as a writable buffer, as CreateProcessA requires. The working
    // directory is the temporary one, so a script that did run would leave its file "ran" there.
    EXPECT_FALSE(CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, pattern, &startup, &process));
    struct stat info;
    ASSERT_EQ(stat(victim.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(dir / "ran"));
    fs::remove_all(dir);
}

TEST_F(WindowsDirectory, DefaultsToAFolderOfTheUsersDataHome) {
    const char* previous = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer that getenv returned.
    std::string saved = previous != nullptr ? previous : "";
    setenv("XDG_DATA_HOME", base.c_str(), 1);
    char buffer[256];
    UINT length = GetWindowsDirectoryA(buffer, sizeof buffer);
    // Restored before the first assertion, so a failure cannot leave the variable changed for
    // later tests. An unset variable is unset again, not made empty.
    if (previous != nullptr) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    ASSERT_GT(length, 0u);
    EXPECT_TRUE(fs::is_directory(base / "quillon" / "windows"));
}

TEST(VersionWord, IsNt40UnlessAskedForAnother) {
    // The mask keeps the top bit, clear for NT, and the low word, where 0x0004 is major 4 in the
    // low byte and minor 0 above it. The build number in between is left open.
    EXPECT_EQ(platform::GetVersion() & 0x8000FFFFu, 0x00000004u);
    if (!platform::TestSettingsHonoured()) GTEST_SKIP() << "this build takes no QUILLON_VERSION_WORD";
    setenv("QUILLON_VERSION_WORD", "0x03283203", 1);
    // The low word 0x3203 reads as major 3 and minor 0x32, which is 50. The variable is set after
    // an earlier call, so the word must not be cached from that one.
    EXPECT_EQ(platform::GetVersion(), 0x03283203u);
    unsetenv("QUILLON_VERSION_WORD");
}

}  // namespace
