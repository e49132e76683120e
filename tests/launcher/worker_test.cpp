// worker_test.cpp — unpacking the listed files and starting the installer, on discs made with the
// encoder: what lands in the Windows directory, what the installer is given, and the one message
// when a row fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "encoder/archive_encoder.h"
#include "format/entry_digest.h"
#include "launcher/launcher_dlg.h"
#include "launcher/unpack.h"
#include "launcher/wait_and_delete.h"
#include "tests/launcher/launcher_fixture.h"

namespace {

using launcher_test::StoredFile;
using testing_support::FileExists;
using testing_support::ListTree;

// Cuts setup.q into about four volumes, the installer's program reaching over several of them.
uint64_t SetupVolumeSize() { return launcher_test::InstallerProgram().size() / 16 + 512; }

TEST(ArchivePath, FollowsTheSourceDirectoryAndTheDiskFolderFlag) {
    struct Case {
        const char* source;
        int32_t diskFolders;
        const char* path;
    } cases[] = {
        {"D:\\", 0, "D:\\setup.q"},        {"D:\\", 1, "D:\\Disk1\\setup.q"},
        {"D:\\CD", 0, "D:\\CD\\setup.q"},  {"D:\\CD", 1, "D:\\CD\\Disk1\\setup.q"},
        {"D:\\CD", 2, "D:\\CD\\setup.q"},  // only exactly 1 means Disk1
    };
    for (const Case& c : cases) EXPECT_STREQ(MakeArchivePath(c.source, c.diskFolders, "setup.q"), c.path) << c.source;
}

TEST(InstallerCommandLine, IsTheProgramASpaceAndTheSourceUnquoted) {
    EXPECT_STREQ(MakeInstallerCommandLine("C:\\WINDOWS", "D:\\"), "C:\\WINDOWS\\install.exe D:\\");
    // Unlike the archive path, the program's path gets its backslash unconditionally, so a root
    // directory ends up with two. The blank in the source stays bare, as the installer gets the
    // rest of the line unquoted.
    EXPECT_STREQ(MakeInstallerCommandLine("C:\\", "D:\\MY CD"), "C:\\\\install.exe D:\\MY CD");
}

// Gives each test its own directories, message recorder and dialog. The dialog is used without a
// window: tests fill its members directly, call UnpackAndLaunch, then look at the disc, the
// recorded messages and the exit code.
class WorkerTest : public ::testing::Test {
protected:
    // Declared first, so destroyed last: the directories outlive the recorder and the dialog that
    // refers to them.
    testing_support::TempDir windows, disc, scratch;
    launcher_test::MessageBoxRecorder boxes;
    CLauncherDlg dialog;

    void SetUp() override {
        dialog.m_strWindowsDir = windows.path().c_str();
        dialog.m_strSourceDir = disc.path().c_str();
        // The log is kept in scratch, not in the Windows directory, so that listings of the latter
        // show only what the test put or unpacked there.
        launcher_test::SetInstallerLog(scratch / "installer.log");
    }
    // A row reads target, archive, flag. The old rows go first, because some tests fill the list
    // of the same dialog several times.
    void UseRows(const std::vector<const char*>& rows) {
        dialog.m_fileList.RemoveAll();
        for (const char* row : rows) dialog.m_fileList.AddTail(row);
    }
    // The same four rows as strings 200 to 203 of the resources, in the same order.
    void UseShippedRows() {
        UseRows({"install.exe,setup.q,0", "runlib.dll,libs.q,1", "places.dat,tables.q,1", "langlib.dll,libs.q,1"});
    }
    // The installer is a process of its own and may write its log after UnpackAndLaunch has
    // returned, hence the wait.
    std::string InstallerLog() { return launcher_test::WaitForFileText(scratch / "installer.log"); }
    // Keeps the order in which files were recorded, unlike ListTree, whose result is expected
    // sorted.
    std::vector<std::string> Unpacked() {
        std::vector<std::string> names;
        // GetNext returns the element at p and moves p on, becoming null after the last one, so
        // the loop needs no step of its own.
        for (POSITION p = dialog.m_unpackedFiles.GetHeadPosition(); p != nullptr;)
            names.emplace_back(dialog.m_unpackedFiles.GetNext(p));
        return names;
    }
};

TEST_F(WorkerTest, UnpacksEveryRowWithItsTimesAndStartsTheInstallerWithTheSourceDirectory) {
    struct Layout {
        int32_t diskFolders;
        uint64_t setupVolumeSize;
    } layouts[] = {{0, 0}, {1, 0}, {0, SetupVolumeSize()}};  // flat, in Disk1, setup.q in volumes
    for (const Layout& layout : layouts) {
        testing_support::TempDir windowsDir, discDir;
        const std::string archives = layout.diskFolders ? discDir / "Disk1" : discDir.path();
        if (layout.diskFolders) std::filesystem::create_directory(testing_support::Native(archives));
        launcher_test::WriteShippedDisc(archives, layout.setupVolumeSize);
        if (layout.setupVolumeSize) {
            ASSERT_TRUE(FileExists(archives + "\\setup.002"));
        }
        dialog.m_strWindowsDir = windowsDir.path().c_str();
        dialog.m_strSourceDir = discDir.path().c_str();
        dialog.m_bDiskFolders = layout.diskFolders;
        dialog.m_unpackedFiles.RemoveAll();
        UseShippedRows();

        dialog.UnpackAndLaunch();

        EXPECT_TRUE(boxes.texts().empty());
        // Row 200 takes all of setup.q, each file under the file-name part of its stored name.
        EXPECT_EQ(ListTree(windowsDir.path()), (std::vector<std::string>{"RunLib.DLL", "install.exe", "langlib.dll",
                                                                          "places.dat", "readme.txt", "setup.dat"}));
        EXPECT_EQ(Unpacked(), (std::vector<std::string>{"readme.txt", "install.exe", "setup.dat", "RunLib.DLL",
                                                        "places.dat", "langlib.dll"}));
        EXPECT_EQ(testing_support::ModificationTime(windowsDir / "install.exe"), 802008000);  // 1995-06-01 12:00:00 UTC
        EXPECT_EQ(testing_support::ModificationTime(windowsDir / "places.dat"), 821727958);   // 1996-01-15 17:45:58 UTC
        std::string log = InstallerLog();
        EXPECT_NE(log.find("argument: " + testing_support::Native(discDir.path()) + "\n"), std::string::npos) << log;
        testing_support::WriteFileBytes(scratch / "installer.log", {});
    }
}

TEST_F(WorkerTest, MatchesNamesWithoutCaseButWithTheirDirectoryAndTakesTheFirst) {
    // For runlib.dll the first entry is passed over because its directory is part of the name
    // compared, the second matches apart from case, and the third is never reached. The contents
    // tell which one was taken.
    launcher_test::WriteArchive(disc / "libs.q", {{"LIB\\RUNLIB.DLL", "in a folder"},
                                                  {"RunLib.DLL", "first"},
                                                  {"runlib.dll", "second"},
                                                  {"other.dll", "other"}});
    launcher_test::WriteArchive(disc / "setup.q", {{"install.exe", launcher_test::InstallerProgram()}});
    UseRows({"install.exe,setup.q,0", "runlib.dll,libs.q,1", "other.dll,libs.q,7"});  // 7 means by name, too
    dialog.UnpackAndLaunch();
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_EQ(ListTree(windows.path()), (std::vector<std::string>{"RunLib.DLL", "install.exe", "other.dll"}));
    EXPECT_EQ(testing_support::ReadFileBytes(windows / "RunLib.DLL"), (std::vector<uint8_t>{'f', 'i', 'r', 's', 't'}));
    EXPECT_FALSE(InstallerLog().empty());
}

TEST_F(WorkerTest, AFailedRowShowsMessage500AndStopsTheWalk) {
    const std::string message500 = "Imposible descompactar los ficheros \n. Consulte a su distribuidor.";
    struct Case {
        const char* what;
        void (*breakDisc)(const std::string& disc);
        std::vector<std::string> left;  // what earlier rows unpacked stays
    } cases[] = {
        {"missing archive", [](const std::string& d) { std::filesystem::remove(testing_support::Native(d + "\\libs.q")); },
         {"install.exe", "readme.txt", "setup.dat"}},
        {"damaged archive",
         [](const std::string& d) {
             std::vector<uint8_t> bytes = testing_support::ReadFileBytes(d + "\\libs.q");
             for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 8; ++i) bytes[i] ^= 0x5A;
             testing_support::WriteFileBytes(d + "\\libs.q", bytes);
         },
         {"install.exe", "readme.txt", "setup.dat"}},
        {"missing continuation volume",
         [](const std::string& d) { std::filesystem::remove(testing_support::Native(d + "\\setup.002")); },
         {"readme.txt"}},
        {"no entry of the name",
         [](const std::string& d) { launcher_test::WriteArchive(d + "\\libs.q", {{"langlib.dll", "x"}}); },
         {"install.exe", "readme.txt", "setup.dat"}},
        // Bytes the checksum passes (the archive was written from them) that its stored digest, made
        // from the real program, does not: the file never takes its name and nothing is started.
        {"install.exe altered, its checksum fixed up",
         [](const std::string& d) {
             const std::string& program = launcher_test::InstallerProgram();
             std::string altered = program;
             altered[altered.size() / 2] = char(altered[altered.size() / 2] ^ 0x01);
             std::vector<encoder::Entry> entries(3);
             entries[0].name = "readme.txt";
             entries[0].data = {'T', '9', '5'};
             entries[1].name = "install.exe";
             entries[1].data.assign(altered.begin(), altered.end());
             entries[1].extra = quillon::DigestExtraOf(std::vector<uint8_t>(program.begin(), program.end()));
             entries[2].name = "SETUP\\setup.dat";
             entries[2].data.assign(3000, 'S');
             std::vector<std::vector<uint8_t>> volumes;
             std::string error;
             ASSERT_TRUE(encoder::EncodeArchive(entries, encoder::Options(), &volumes, &error)) << error;
             ASSERT_EQ(volumes.size(), 1u);
             testing_support::WriteFileBytes(d + "\\setup.q", volumes[0]);
         },
         {"readme.txt"}},
    };
    for (const Case& c : cases) {
        testing_support::TempDir windowsDir, discDir;
        launcher_test::WriteShippedDisc(discDir.path(), SetupVolumeSize());
        c.breakDisc(discDir.path());
        dialog.m_strWindowsDir = windowsDir.path().c_str();
        dialog.m_strSourceDir = discDir.path().c_str();
        UseShippedRows();
        launcher_test::MessageBoxRecorder recorder;

        dialog.UnpackAndLaunch();

        ASSERT_EQ(recorder.texts().size(), 1u) << c.what;
        EXPECT_EQ(recorder.texts()[0], message500) << c.what;
        // Rows after the failed one are not attempted: places.dat (row 202) never comes.
        std::vector<std::string> left = ListTree(windowsDir.path());
        EXPECT_EQ(left, c.left) << c.what;
    }
    EXPECT_FALSE(FileExists(scratch / "installer.log"));  // never started
}

TEST_F(WorkerTest, OnlyTheInstallerThisRunWroteIsStartedElseMessage501) {
    const std::string message501 = "Imposible ejecutar la instalaci\xF3n.\n Contacte con su distribuidor.";
    const std::vector<uint8_t> installer(launcher_test::InstallerProgram().begin(), launcher_test::InstallerProgram().end());
    // An empty list is no failed row: the walk ends without message 500, and only the start of the
    // installer fails.
    UseRows({});
    dialog.UnpackAndLaunch();  // nothing unpacked, so there is no install.exe to start
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], message501);
    EXPECT_EQ(dialog.m_exitCode, kExitLaunchFailed);

    // An install.exe that was there before is not this run's: it is not started either.
    testing_support::WriteFileBytes(windows / "install.exe", installer);
    dialog.UnpackAndLaunch();
    // The recorder still holds the first run's message, so the second run's is at index 1.
    ASSERT_EQ(boxes.texts().size(), 2u);
    EXPECT_EQ(boxes.texts()[1], message501);
    EXPECT_FALSE(FileExists(scratch / "installer.log"));
}

TEST_F(WorkerTest, TheInstallerIsStartedByTheNameItWasStoredUnder) {
    // A file system that tells case apart holds both: the one that was there, and the one unpacked.
    launcher_test::WriteArchive(disc / "setup.q", {{"INSTALL.EXE", launcher_test::InstallerProgram()}});
    // A file that differs from the unpacked one only by case in its name. Where case does not
    // count, the two names are one file and the unpacked program takes its place.
    testing_support::WriteFileBytes(windows / "install.exe", {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'});
    UseRows({"install.exe,setup.q,0"});
    dialog.UnpackAndLaunch();
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_EQ(dialog.m_exitCode, kExitInstalled);
    // The record holds the stored spelling, not the row's; starting the row's install.exe could
    // run the script instead.
    EXPECT_EQ(Unpacked(), std::vector<std::string>{"INSTALL.EXE"});
    const std::string log = InstallerLog();
    // The search tells case apart, so a log naming install.exe would not do.
    EXPECT_NE(log.find("INSTALL.EXE\n"), std::string::npos) << log;
}

TEST_F(WorkerTest, AFailedRowLeavesTheFileThatWasThereAndExitsNonZero) {
    launcher_test::WriteShippedDisc(disc.path());
    std::vector<uint8_t> bytes = testing_support::ReadFileBytes(disc / "libs.q");
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 8; ++i) bytes[i] ^= 0x5A;
    testing_support::WriteFileBytes(disc / "libs.q", bytes);
    const std::vector<uint8_t> before = {'m', 'i', 'n', 'e'};
    // Uses the archive's own spelling, so the entry that fails would land on exactly this file.
    testing_support::WriteFileBytes(windows / "RunLib.DLL", before);
    UseShippedRows();
    dialog.UnpackAndLaunch();
    EXPECT_EQ(dialog.m_exitCode, kExitUnpackFailed);
    // The old contents must survive whole, neither cut short nor partly overwritten by the entry
    // that broke off.
    EXPECT_EQ(testing_support::ReadFileBytes(windows / "RunLib.DLL"), before);
    CString written;
    // WasUnpacked is what separates this run's files from those already there, so a false answer
    // here protects the old file.
    EXPECT_FALSE(dialog.WasUnpacked("runlib.dll", &written));  // so the clean-up leaves it, too
}

#ifndef _WIN32
TEST_F(WorkerTest, LinksInTheWindowsDirectoryAreReplacedNeverWrittenThroughOrRun) {
    namespace fs = std::filesystem;
    launcher_test::WriteShippedDisc(disc.path());
    const std::vector<uint8_t> precious = {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'};
    const std::vector<std::string> targets = {"install.exe", "RunLib.DLL", "places.dat", "langlib.dll"};
    for (const std::string& target : targets) {
        testing_support::WriteFileBytes(scratch / ("victim-" + target), precious);
        // No execute permission to start with, so the last check of this test can tell whether
        // anything set it through the link.
        fs::permissions(testing_support::Native(scratch / ("victim-" + target)), fs::perms::owner_read | fs::perms::owner_write);
        // The link takes the exact name under which the file will be unpacked.
        fs::create_symlink(testing_support::Native(scratch / ("victim-" + target)), testing_support::Native(windows / target));
    }
    UseShippedRows();
    dialog.UnpackAndLaunch();
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_EQ(dialog.m_exitCode, kExitInstalled);
    EXPECT_FALSE(InstallerLog().empty());  // the installer that was unpacked ran
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        CString written;
        // Looks the name up and hands back the spelling that was written, which is the one to
        // delete.
        ASSERT_TRUE(dialog.WasUnpacked(target.c_str(), &written));
        WaitAndDeleteFile((windows / static_cast<const char*>(written)).c_str());
        // symlink_status examines the link itself, so a link left behind is noticed even if its
        // target were gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(testing_support::Native(windows / target))));
        const fs::path victim = testing_support::Native(scratch / ("victim-" + target));
        // Neither unpacking nor deleting may have reached the file behind the link.
        EXPECT_EQ(testing_support::ReadFileBytes(victim.string()), precious);
        EXPECT_EQ(fs::status(victim).permissions() & fs::perms::owner_exec, fs::perms::none);
    }
}
#endif

TEST_F(WorkerTest, AFileThatCouldNotBeCreatedIsNotCountedAsUnpacked) {
    launcher_test::WriteShippedDisc(disc.path());
    // A directory of the target's name: the reader cannot create the file and says so itself
    // (whether its row then fails is the reader's answer).
    std::filesystem::create_directory(testing_support::Native(windows / "places.dat"));
    UseShippedRows();
    dialog.UnpackAndLaunch();
    // At least one: the reader's own message comes first, and the row's failure may add another.
    ASSERT_GE(boxes.texts().size(), 1u);
    EXPECT_NE(boxes.texts()[0].find("places.dat"), std::string::npos) << boxes.texts()[0];
    std::vector<std::string> unpacked = Unpacked();
    EXPECT_EQ(std::count(unpacked.begin(), unpacked.end(), "places.dat"), 0);
    // The row before the blocked one is still counted, so one failure does not empty the record.
    EXPECT_EQ(std::count(unpacked.begin(), unpacked.end(), "RunLib.DLL"), 1);
}

TEST_F(WorkerTest, WithoutAWindowsDirectoryNothingIsUnpackedAnywhere) {
    launcher_test::WriteShippedDisc(disc.path());
    // With no directory to put files in, the run has to fail as a row would, with message 500 and
    // nothing recorded.
    dialog.m_strWindowsDir = "";
    UseShippedRows();
    dialog.UnpackAndLaunch();
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], "Imposible descompactar los ficheros \n. Consulte a su distribuidor.");
    EXPECT_TRUE(Unpacked().empty());
}

}  // namespace
