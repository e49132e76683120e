// wait_delete_test.cpp — the clean-up's wait: a file is deleted as soon as nothing holds it, waited
// for while a program uses it, and given up when it can never be deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "launcher/wait_and_delete.h"
#include "platform/fault_seam.h"
#include "platform/output_tree.h"
#include "platform/system.h"
#include "tests/launcher/launcher_fixture.h"

namespace {

using testing_support::FileExists;

void WriteText(const std::string& path, const std::string& text) {
    testing_support::WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Starts a copy of the stand-in installer in dir, which keeps dir\runlib.dll open for holdMs.
void StartHolder(const std::string& dir, int holdMs) {
    WriteText(dir + "\\install.exe", launcher_test::InstallerProgram());
    static char hold[64];
    std::snprintf(hold, sizeof hold, "QUILLON_INSTALLER_HOLD_MS=%d", holdMs);
    putenv(hold);
    CString program = (dir + "\\install.exe").c_str();
    CString commandLine = program + " " + dir.c_str();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    int length = commandLine.GetLength();
    ASSERT_TRUE(CreateProcessA(program, commandLine.GetBuffer(length), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process));
    commandLine.ReleaseBuffer(length);
    static char noHold[] = "QUILLON_INSTALLER_HOLD_MS=0";
    putenv(noHold);
}

TEST(WaitAndDeleteFile, DeletesAFileNobodyHoldsAndEndsForAMissingOne) {
    testing_support::TempDir dir;
    WriteText(dir / "places.dat", "data");
    WaitAndDeleteFile((dir / "places.dat").c_str());
    EXPECT_FALSE(FileExists(dir / "places.dat"));
    WaitAndDeleteFile((dir / "never.dll").c_str());
    EXPECT_FALSE(FileExists(dir / "never.dll"));
}

#ifndef _WIN32
TEST(WaitAndDeleteFile, ALinkIsRemovedAndWhatItPointsAtLeftWhole) {
    testing_support::TempDir dir;
    WriteText(dir / "victim", "precious");
    std::filesystem::create_symlink(testing_support::Native(dir / "victim"), testing_support::Native(dir / "places.dat"));
    WaitAndDeleteFile((dir / "places.dat").c_str());
    EXPECT_FALSE(std::filesystem::is_symlink(testing_support::Native(dir / "places.dat")));
    EXPECT_EQ(testing_support::ReadFileBytes(dir / "victim"), (std::vector<uint8_t>{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
}
#endif

// Whether another program opens path within a minute: a loaded machine may take seconds to start a
// process under Wine.
bool SeenHeldWithin60Seconds(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (platform::IsFileInUse(path.c_str())) return true;
        Sleep(20);
    }
    return false;
}

TEST(WaitAndDeleteFile, WaitsWhileAnotherProgramHoldsTheFile) {
    testing_support::TempDir dir;
    const std::string held = dir / "runlib.dll";
    WriteText(held, "library");
    // A loaded machine may take seconds to start a process under Wine: the wait for the holder is
    // long, and its hold gives the probes below room even when this thread is slow to be scheduled.
    StartHolder(dir.path(), 3000);
    ASSERT_TRUE(SeenHeldWithin60Seconds(held)) << "the holder never opened the file";
    EXPECT_EQ(platform::TryRemoveFile(held.c_str()), platform::RemoveOutcome::InUse);
    EXPECT_TRUE(FileExists(held));

    WaitAndDeleteFile(held.c_str());
    EXPECT_FALSE(FileExists(held));
    EXPECT_FALSE(platform::IsFileInUse(held.c_str()));
    // A program that has ended holds nothing, its own file included.
    WaitAndDeleteFile((dir / "install.exe").c_str());
    EXPECT_FALSE(FileExists(dir / "install.exe"));
}

// A file held past the limit is left where it is, and the wait ends (it would never end before).
TEST(WaitAndDeleteFile, LeavesAFileHeldPastTheLimit) {
    testing_support::TempDir dir;
    const std::string held = dir / "runlib.dll";
    WriteText(held, "library");
    StartHolder(dir.path(), 3000);
    ASSERT_TRUE(SeenHeldWithin60Seconds(held)) << "the holder never opened the file";
    ReleaseWait brief;
    brief.pauseMilliseconds = 5;
    brief.longestPauseMilliseconds = 20;
    brief.inUseLimitMilliseconds = 100;
    WaitAndDeleteFile(held.c_str(), brief);  // returns: the test would hang otherwise
    EXPECT_TRUE(FileExists(held));           // held for seconds more, it stays
    WaitAndDeleteFile(held.c_str());         // the default limit waits it out
    EXPECT_FALSE(FileExists(held));
}

TEST(WaitAndDeleteFile, GivesUpOnAFileThatCanNeverBeDeleted) {
    testing_support::TempDir dir;
    std::filesystem::create_directory(testing_support::Native(dir / "install.exe"));
    EXPECT_EQ(platform::TryRemoveFile((dir / "install.exe").c_str()), platform::RemoveOutcome::Refused);
    ReleaseWait quick;
    quick.pauseMilliseconds = 1;
    quick.refusalLimit = 3;
    WaitAndDeleteFile((dir / "install.exe").c_str(), quick);  // returns: the test would hang otherwise
    EXPECT_TRUE(std::filesystem::is_directory(testing_support::Native(dir / "install.exe")));
}

#if !defined(_WIN32) && defined(QUILLON_TEST_SEAMS)
// Another file moved onto the name after the clean-up looked at it and before it removes it (the
// look at every process takes long enough): it is left under the name, and nothing else is left.
TEST(WaitAndDeleteFile, AFileMovedOntoTheNameMeanwhileIsNotRemoved) {
    for (const bool withIdentity : {true, false}) {
        testing_support::TempDir dir;
        static std::string other, target;
        other = testing_support::Native(dir / "other.exe");
        target = testing_support::Native(dir / "install.exe");
        WriteText(dir / "install.exe", "written by this run");
        WriteText(dir / "other.exe", "precious");
        quillon::FileIdentity written;
        ASSERT_TRUE(quillon::IdentityOfPath(target, &written));
        fault::Plan plan;
        plan.beforeRemove = [](const char*) { std::rename(other.c_str(), target.c_str()); };
        fault::Arm(plan);
        const platform::RemoveOutcome outcome = platform::TryRemoveFile((dir / "install.exe").c_str(), withIdentity ? &written : nullptr);
        fault::Disarm();
        EXPECT_EQ(outcome, platform::RemoveOutcome::NotOurs) << withIdentity;
        EXPECT_EQ(testing_support::ReadFileBytes(dir / "install.exe"), (std::vector<uint8_t>{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
        EXPECT_EQ(testing_support::ListTree(dir.path()), std::vector<std::string>{"install.exe"}) << withIdentity;
    }
}
#endif

#if defined(_WIN32) && defined(QUILLON_TEST_SEAMS)
// The clean-up as on Vista and later (deletion through the compared handle) and as on the older
// systems the launcher accepts, which lack it: the file written goes, and another one at its name
// stays, whether it was there before the look or moved there between the look and the removal.
TEST(WaitAndDeleteFile, RemovesOnlyTheWrittenFileWithOrWithoutDeletionByHandle) {
    static std::string name, other, ours;
    enum class Swap { None, BeforeTheLook, AfterTheLook };
    for (const bool older : {false, true}) {
        for (const Swap swap : {Swap::None, Swap::BeforeTheLook, Swap::AfterTheLook}) {
            SCOPED_TRACE(testing::Message() << "older system " << older << ", swap " << static_cast<int>(swap));
            testing_support::TempDir dir;
            name = dir / "install.exe";
            other = dir / "other.exe";
            ours = dir / "moved.exe";
            WriteText(name, "written by this run");
            WriteText(other, "precious");
            quillon::FileIdentity written;
            ASSERT_TRUE(quillon::IdentityOfPath(name, &written));
            // Both moves keep the written file alive, so that no new file can take its file index.
            const auto putTheOtherThere = [](const char*) {
                ASSERT_TRUE(MoveFileA(name.c_str(), ours.c_str()));
                ASSERT_TRUE(MoveFileA(other.c_str(), name.c_str()));
            };
            if (swap == Swap::BeforeTheLook) putTheOtherThere(nullptr);
            fault::Plan plan;
            plan.withoutInformationByHandle = older;
            if (swap == Swap::AfterTheLook) plan.beforeRemove = putTheOtherThere;
            fault::Arm(plan);
            ReleaseWait quick;
            quick.pauseMilliseconds = 1;
            quick.refusalLimit = 3;
            WaitAndDeleteFile(name.c_str(), &written, quick);
            fault::Disarm();

            std::vector<std::string> left = testing_support::ListTree(dir.path());
            if (swap == Swap::None) {
                EXPECT_EQ(left, std::vector<std::string>{"other.exe"});
                continue;
            }
            EXPECT_EQ(testing_support::ReadFileBytes(name), (std::vector<uint8_t>{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
            // Deleted by name, the written file is left where it was moved, never found under the
            // name. Deleted through its handle, it goes under whatever name it has by then on
            // Windows; Wine leaves a file renamed since it was opened: either is sound.
            if (swap == Swap::AfterTheLook && !older) left.erase(std::remove(left.begin(), left.end(), "moved.exe"), left.end());
            const std::vector<std::string> expected = swap == Swap::AfterTheLook && !older
                                                          ? std::vector<std::string>{"install.exe"}
                                                          : std::vector<std::string>{"install.exe", "moved.exe"};
            EXPECT_EQ(left, expected);
        }
    }
}
#endif

}  // namespace
