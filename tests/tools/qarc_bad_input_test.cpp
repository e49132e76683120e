// qarc_bad_input_test.cpp — create refuses what it cannot store, with one clear line and a nonzero
// exit, and leaves no archive and no temporary volume behind.
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/tools/qarc_fixture.h"

namespace qarc_testing {
namespace {

namespace fs = std::filesystem;

// Runs qarc on input it must refuse and on archives whose volume names collide, then checks exit
// code, messages and directory contents. Each BadInput row drives one run of a parameterized test:
// setUp fills the directory, names, sizes and times are noted, qarc runs, and the notes must still
// hold. The rows expect exit code 3 for trouble with the input and 4 for trouble with the place
// the archive goes to. The later tests run several commands in one directory, where each step
// builds on files the earlier ones left.
struct BadInput {
    const char* label;
    std::function<void(const std::string& dir)> setUp;
    std::vector<std::string> args;
    int exitCode;
    std::string message;  // part of the one line on standard error
    bool posixOnly = false;  // needs what Windows lacks: /proc, FIFOs, such names, or 65,536 files made quickly
};

// Parent directories are made first, so a case can name a nested file directly. u8path reads the
// name as UTF-8, which on Windows keeps characters that the local code page lacks.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(fs::u8path(path).parent_path());
    std::ofstream(fs::u8path(path), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void MakeFile(const std::string& path, size_t size = 10) { WriteBytes(path, std::vector<uint8_t>(size, 'x')); }

// A local static is built on the first call, so the table is ready whenever the suite's
// instantiation asks for its size or a test for its row.
const std::vector<BadInput>& BadInputs() {
    static const std::vector<BadInput> cases = {
        {"missing file", [](const std::string& d) { MakeFile(d + "/in/a.txt"); },
         {"create", "pack.q", "in/a.txt", "gone.txt"}, 3, "qarc: gone.txt: No such file or directory"},
        {"unreadable file",
         [](const std::string& d) {
             // Also creates the directory in, which the link below needs.
             MakeFile(d + "/in/a.txt");
             // Reading one's own memory at offset 0 fails, for root as well.
             fs::create_symlink("/proc/self/mem", d + "/in/mem");
         },
         {"create", "pack.q", "in"}, 3, "qarc: in/mem: Input/output error", true},
        {"fifo", [](const std::string& d) { fs::create_directories(d + "/in"), MakeFifo(d + "/in/pipe"); },
         {"create", "pack.q", "in"}, 3, "qarc: in/pipe: not a regular file or directory", true},
        {"name outside the code page", [](const std::string& d) { MakeFile(d + "/in/\xE6\x97\xA5\xE6\x9C\xAC.txt"); },
         {"create", "pack.q", "in"}, 3, "cannot be written in code page 1252"},
        {"name that is not UTF-8", [](const std::string& d) { MakeFile(d + "/in/caf\xE9.txt"); },
         {"create", "pack.q", "in"}, 3, "cannot be written in code page 1252", true},
        {"backslash in a name", [](const std::string& d) { MakeFile(d + "/in/a\\b.txt"); },
         {"create", "pack.q", "in"}, 3, "a backslash in a file name cannot be stored", true},
        {"colon in a name", [](const std::string& d) { MakeFile(d + "/in/a:b.txt"); },
         {"create", "pack.q", "in"}, 3, "holds a colon", true},
        {"file of 2 GiB",
         [](const std::string& d) {
             MakeFile(d + "/in/big.bin", 0);
             // 1 << 31 is 2147483648, one more than a signed 32-bit integer can hold. uintmax_t
             // keeps the shift itself from overflowing.
             fs::resize_file(d + "/in/big.bin", uintmax_t{1} << 31);  // sparse
         },
         {"create", "pack.q", "in"}, 3, "qarc: in/big.bin: file too large"},
        {"file given as a directory", [](const std::string& d) { MakeFile(d + "/in/a.txt"); },
         {"create", "pack.q", "in/a.txt/"}, 3, "qarc: in/a.txt/: Not a directory"},
        {"archive in the way", [](const std::string& d) { MakeFile(d + "/in/a.txt"), MakeFile(d + "/pack.q", 3); },
         {"create", "pack.q", "in"}, 4, "qarc: pack.q: already exists (use --force to replace the archive)"},
        {"continuation volume in the way",
         [](const std::string& d) { WriteBytes(d + "/in/r.bin", RandomBytes(5000, 3)), MakeFile(d + "/pack.002", 3); },
         {"create", "--volume-size", "1k", "pack.q", "in"}, 4, "qarc: pack.002: already exists"},
        {"directory of the archive missing", [](const std::string& d) { MakeFile(d + "/in/a.txt"); },
         {"create", "nodir/pack.q", "in"}, 4, "qarc: nodir/pack.q: cannot write volume: No such file or directory"},
        // Found before the inputs are read: the missing input is never reached.
        {"directory of the archive missing, found first", [](const std::string& d) { MakeFile(d + "/in/a.txt"); },
         {"create", "nodir/pack.q", "in", "gone.txt"}, 4,
         "qarc: nodir/pack.q: cannot write volume: No such file or directory"},
        // "my.disk.set.q" names its volumes "my.002", "my.003", ... and so would "my.other.q".
        {"volume names another archive uses",
         [](const std::string& d) {
             MakeFile(d + "/in/a.txt");
             // A bare header with an entry count of 0 is enough to make this file an archive that
             // lays claim to the name my.002.
             WriteBytes(d + "/my.disk.set.q", {0x44, 0x53, 1, 90, 0, 0, 21, 0});
             // Starts with 2, 0, the volume number low byte first, as a continuation volume does.
             WriteBytes(d + "/my.002", {2, 0, 1, 2, 3});
         },
         {"create", "--volume-size", "1k", "my.other.q", "in"}, 4,
         "qarc: volumes of my.other.q would be named my.002, my.003, ..., which my.disk.set.q uses "
         "(--share-volume-names writes it all the same, replacing none of that archive's volumes)"},
        {"more than 65535 files",
         [](const std::string& d) {
             // Needed before the loop, because ofstream does not create directories.
             fs::create_directories(d + "/in");
             // Numbers 0 to 65535 make 65536 empty files, one more than a 16-bit entry count can
             // express.
             for (int i = 0; i < 65536; ++i) std::ofstream(d + "/in/" + std::to_string(i));
         },
         {"create", "pack.q", "in"}, 3, "qarc: too many files: 65536 (an archive holds at most 65535)", true},
        {"more than 65535 volumes", [](const std::string& d) { WriteBytes(d + "/in/r.bin", RandomBytes(70000, 5)); },
         {"create", "--volume-size", "3", "pack.q", "in"}, 3, "qarc: pack.q: "},
    };
    return cases;
}

// The parameter is an index into BadInputs, not the row itself, so the position of a row in the
// table identifies its test.
class QarcBadInput : public QarcTest, public ::testing::WithParamInterface<size_t> {
protected:
    // Size and modification time of each file, without following links.
    std::vector<std::string> States(const std::vector<std::string>& names) const {
        std::vector<std::string> states;
        for (const std::string& name : names) {
            // Errors go to ec instead of throwing, so a file that cannot be examined still yields
            // a state to compare.
            std::error_code ec;
            // Looks at the link itself. A symbolic link, FIFO or directory is therefore not plain
            // and gives "0@0", which avoids asking for the size of /proc/self/mem.
            const fs::file_status status = fs::symlink_status(Path(name), ec);
            const bool plain = fs::is_regular_file(status);
            const uintmax_t size = plain ? fs::file_size(Path(name), ec) : 0;
            const auto time = plain ? fs::last_write_time(Path(name), ec).time_since_epoch().count() : 0;
            // A file of 10 bytes gives "10@" and its clock ticks. The ticks have a library-defined
            // epoch, so they serve for comparing two states and not as a date.
            states.push_back(std::to_string(size) + "@" + std::to_string(time));
        }
        return states;
    }
};

TEST_P(QarcBadInput, RefusedWithOneLineAndNoArchiveLeft) {
    const BadInput& c = BadInputs()[GetParam()];
    SCOPED_TRACE(c.label);
    // Must come before setUp, which would otherwise try to create names or files the system does
    // not support.
    if (c.posixOnly && !OnPosix()) GTEST_SKIP() << c.label << ": not on this system";
    c.setUp(Path(""));
    // Taken after setUp and before the run, so that a difference can be put down to qarc.
    const std::vector<std::string> before = Tree();
    const std::vector<std::string> statesBefore = States(before);
    const RunResult r = Qarc(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, "");
    // The table holds a part of the message, so it is searched for; the line count below then
    // rules out further output.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    // Nothing added, nothing changed: no archive, no temporary volume.
    EXPECT_EQ(Tree(), before);
    // Reads the earlier names again in the same order, so the lists match place by place. Added or
    // removed files are caught by the tree comparison before it; this one finds a file rewritten
    // under its old name.
    EXPECT_TRUE(States(before) == statesBefore);
}

// The end of Range is exclusive, so the indexes run from 0 to the last row, and a new row is
// picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, QarcBadInput, ::testing::Range(size_t{0}, BadInputs().size()));

// --force replaces the old set's own volumes only: a file named like a later volume that the old
// stream does not reach (another set's, an unrelated one) is neither overwritten nor removed.
TEST_F(QarcTest, ForceTouchesNoVolumeOfAnotherSet) {
    // Random bytes hardly compress, so 5000 of them need three volumes of 2k. The check for my.003
    // below confirms it before the test relies on that volume.
    WriteBytes(Path("r.bin"), RandomBytes(5000, 1));
    Write("small.txt", {'h', 'i'});
    const RunResult first = Qarc({"create", "--volume-size", "2k", "my.disk.set.q", "r.bin"});
    ASSERT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.err, "qarc: warning: volumes of my.disk.set.q will be named my.002, my.003, ..., as those of any "
                         "archive whose name begins the same way up to its first dot\n");
    ASSERT_TRUE(Exists("my.003"));
    // The contents are kept in memory, as the yardstick for what the other set's commands may not
    // alter.
    const std::vector<uint8_t> second = Read("my.002"), third = Read("my.003");
    // Without --volume-size this makes a single volume, so no continuation name is needed and the
    // archive can be created beside the first set. It is the one that the forced runs below
    // replace.
    ASSERT_EQ(Qarc({"create", "my.other.q", "small.txt"}).exitCode, 0);
    // The cases run in this order in the same directory. The first replaces my.other.q and
    // succeeds; the two that need continuation volumes are refused, the last even though it
    // permits shared names.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    } cases[] = {
        // One volume: nothing of the other set is in the way, and nothing of it is removed as stale.
        {{"create", "-f", "my.other.q", "small.txt"}, 0,
         "qarc: warning: my.002: a volume 2 of another set lies beside the new archive, left as it is: the "
         "replaced set's stream does not reach it\n"},
        {{"create", "-f", "--volume-size", "2k", "my.other.q", "r.bin"}, 4,
         "qarc: volumes of my.other.q would be named my.002, my.003, ..., which my.disk.set.q uses "
         "(--share-volume-names writes it all the same, replacing none of that archive's volumes)\n"},
        {{"create", "-f", "--share-volume-names", "--volume-size", "2k", "my.other.q", "r.bin"}, 4,
         "qarc: my.002: already exists and is not a volume of the archive being replaced: it may be one of "
         "my.disk.set.q's, whose volumes are named alike; not replaced\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = Qarc(c.args);
        // The third argument differs from case to case (my.other.q, --volume-size,
        // --share-volume-names), so it tells which one failed.
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[2];
        EXPECT_EQ(r.err, c.err);
        // Checked after each case, the successful one included, so a lost or overwritten volume is
        // pinned to the command that did it.
        EXPECT_EQ(Read("my.002"), second);
        EXPECT_EQ(Read("my.003"), third);
    }
    // The first set must still be readable as a whole, its first volume included, which the
    // comparisons above do not cover.
    EXPECT_EQ(Qarc({"test", "my.disk.set.q"}).exitCode, 0);

    // A file that only begins like a volume 2, beside an archive of one volume.
    WriteBytes(Path("stale.002"), {2, 0, 'm', 'i', 'n', 'e'});
    // stale.q does not exist yet, so this needs no -f; it provides the one-volume archive that the
    // next command replaces.
    ASSERT_EQ(Qarc({"create", "stale.q", "small.txt"}).exitCode, 0);
    const RunResult forced = Qarc({"create", "-f", "stale.q", "small.txt"});
    EXPECT_EQ(forced.exitCode, 0);
    EXPECT_EQ(forced.err, "qarc: warning: stale.002: a volume 2 of another set lies beside the new archive, left as it "
                          "is: the replaced set's stream does not reach it\n");
    // The warning alone would not prove that the file was spared, so its bytes are compared too.
    EXPECT_EQ(Read("stale.002"), (std::vector<uint8_t>{2, 0, 'm', 'i', 'n', 'e'}));
}

// When a set's later volume is another set's, named alike, the failure says so.
TEST_F(QarcTest, VolumeOfAnotherSetNamedAlikeIsPointedOut) {
    WriteBytes(Path("r.bin"), RandomBytes(5000, 1));
    // The two sources must differ, or a volume taken from the other set could decode without an
    // error.
    WriteBytes(Path("s.bin"), RandomBytes(5000, 2));
    ASSERT_EQ(Qarc({"create", "--volume-size", "2k", "my.disk.set.q", "r.bin"}).exitCode, 0);
    fs::create_directories(Path("other"));
    // Run inside other, because both sets call their second volume my.002 and would collide in one
    // directory. The source is therefore named relative to that directory.
    ASSERT_EQ(RunQarc({"create", "--volume-size", "2k", "my.other.q", "../s.bin"}, Path("other")).exitCode, 0);
    // Brings the other archive's first volume beside my.disk.set.q, where its name shows that it
    // shares the volume names.
    fs::rename(Path("other/my.other.q"), Path("my.other.q"));
    fs::remove(Path("my.002"));  // MinGW's copy_file refuses to overwrite
    // The swapped file is a volume 2 as well, so neither its name nor its number gives it away;
    // the failure has to come from what it holds.
    fs::copy_file(Path("other/my.002"), Path("my.002"));
    const RunResult r = Qarc({"test", "my.disk.set.q"});
    EXPECT_EQ(r.exitCode, 1);
    // Searches for the closing hint alone, leaving the first part of the message, which describes
    // the failure itself, open.
    EXPECT_NE(r.err.find("; the volumes of my.other.q are named as this archive's (my.002, my.003, ...), so a volume "
                         "here may be that archive's\n"),
              std::string::npos)
        << r.err;
}

TEST_F(QarcTest, ForceReplacesASetAndRemovesItsStaleVolumes) {
    WriteBytes(Path("r.bin"), RandomBytes(9000, 1));
    ASSERT_EQ(Qarc({"create", "--volume-size", "2k", "pack.q", "r.bin"}).exitCode, 0);
    // 9000 random bytes at 2k per volume need five volumes, so pack.002 to pack.005 exist before
    // the replacement.
    ASSERT_TRUE(Exists("pack.005"));
    Write("small.txt", {'h', 'i'});
    const RunResult r = Qarc({"create", "-f", "pack.q", "small.txt"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Compares the whole directory: the four continuation volumes must be gone, and no temporary
    // file may remain beside the new single volume.
    EXPECT_EQ(Tree(), (std::vector<std::string>{"pack.q", "r.bin", "small.txt"}));
    // One line means one entry, so small.txt has replaced the old contents and was not added to
    // them.
    EXPECT_EQ(Lines(Qarc({"list", "-q", "pack.q"}).out).size(), 1u);
}

}  // namespace
}  // namespace qarc_testing
