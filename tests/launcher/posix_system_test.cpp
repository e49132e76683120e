// posix_system_test.cpp — the system services that only exist as ours away from Windows: the
// private Windows directory and the version word a test can ask for from outside.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/system.h"

namespace {

namespace fs = std::filesystem;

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
        char pattern[] = "/tmp/qwinXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
};

TEST_F(WindowsDirectory, IsMadePrivateAndGivenInWindowsForm) {
    const fs::path made = base / "share" / "windows";
    std::string windowsForm = WindowsDirectoryFor(made.string());
    std::string expected = made.string();
    for (char& c : expected)
        if (c == '/') c = '\\';
    EXPECT_EQ(windowsForm, expected);
    struct stat info;
    ASSERT_EQ(lstat(made.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(WindowsDirectory, IsRefusedWhenOthersCouldReachIt) {
    const fs::path open = base / "open";
    fs::create_directory(open);
    chmod(open.c_str(), 0755);
    EXPECT_EQ(WindowsDirectoryFor(open.string()), "");

    const fs::path target = base / "target", link = base / "link";
    fs::create_directory(target);
    chmod(target.c_str(), 0700);
    fs::create_directory_symlink(target, link);
    EXPECT_EQ(WindowsDirectoryFor(link.string()), "");

    const fs::path file = base / "file";
    FILE* f = std::fopen(file.c_str(), "w");
    std::fclose(f);
    EXPECT_EQ(WindowsDirectoryFor(file.string()), "");
}

TEST_F(WindowsDirectory, DefaultsToAFolderOfTheUsersDataHome) {
    const char* previous = std::getenv("XDG_DATA_HOME");
    std::string saved = previous != nullptr ? previous : "";
    setenv("XDG_DATA_HOME", base.c_str(), 1);
    char buffer[256];
    UINT length = GetWindowsDirectoryA(buffer, sizeof buffer);
    if (previous != nullptr) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    ASSERT_GT(length, 0u);
    EXPECT_TRUE(fs::is_directory(base / "quillon" / "windows"));
}

TEST(VersionWord, IsNt40UnlessAskedForAnother) {
    EXPECT_EQ(GetVersion() & 0x8000FFFFu, 0x00000004u);
    setenv("QUILLON_VERSION_WORD", "0x03283203", 1);
    EXPECT_EQ(GetVersion(), 0x03283203u);
    unsetenv("QUILLON_VERSION_WORD");
}

}  // namespace
