// qarc_damaged_test.cpp — archives that are not sound: each command fails with one line naming the
// archive, entry or volume and what is wrong, and extract leaves no unverified file.
#include <filesystem>
#include <fstream>

#include "encoder/archive_encoder.h"
#include "tests/tools/qarc_fixture.h"

namespace qarc_testing {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps Windows from turning newline bytes into pairs. The stream is a temporary that
// closes at the end of the statement, so the file is complete before a command opens it.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Builds the two-entry archive that each damage starts from. Random bytes hardly compress, so the
// first entry fills some 3000 bytes of the stream and a change at offset 200 has compressed data
// to hit. The check is an EXPECT because ASSERT returns without a value, which a function
// returning a vector cannot do; if no volume was made, at(0) throws.
std::vector<uint8_t> SoundArchive() {
    std::vector<encoder::Entry> entries(2);
    entries[0].name = "one.txt";
    entries[0].data = RandomBytes(3000, 11);
    entries[1].name = "two.txt";
    entries[1].data = std::vector<uint8_t>(4000, 'a');
    std::vector<std::vector<uint8_t>> volumes;
    std::string error;
    EXPECT_TRUE(encoder::EncodeArchive(entries, encoder::Options(), &volumes, &error)) << error;
    return volumes.at(0);
}

// One way to spoil the sound archive and what the commands must then say. apply takes the bytes by
// value, so it can change its copy freely and hand it back.
struct Damage {
    const char* label;
    std::function<std::vector<uint8_t>(std::vector<uint8_t>)> apply;
    // Exit status of list and info. It is 0 where the directory can still be read and only the
    // entries' data is hurt; otherwise message has to be their whole error output.
    int listExit;
    std::string message;  // how the first line on standard error of test and extract begins
    bool oneLine;         // false: the entries after the damaged one fail as well, a line each
};

// The table is a static inside the function, so it is built on first use. That matters because the
// suite below asks for its size while the program's own statics are still being set up.
const std::vector<Damage>& Damages() {
    static const std::vector<Damage> cases = {
        {"not an archive", [](std::vector<uint8_t>) { return RandomBytes(100, 2); }, 1,
         "qarc: pack.q: not an archive", true},
        {"refused version",
         [](std::vector<uint8_t> a) {
             // Bytes 2 and 3 hold the two version numbers, so 1 and 89 come out as 1.89 in the
             // message.
             a[2] = 1, a[3] = 89;
             return a;
         },
         1, "qarc: pack.q: unsupported archive version 1.89", true},
        // The window is made after the directory is read; its failure is kept, not returned by Open.
        {"window byte above the decoder's windows",
         [](std::vector<uint8_t> a) {
             // Byte 6 is the window size as a power of two; 31 is one above the highest value the
             // reader takes.
             a[6] = 31;
             return a;
         },
         1, "qarc: pack.q: window byte 31 is out of range (the reader decodes windows of 2^9 to 2^30 bytes)", true},
        {"window byte below the decoder's windows",
         [](std::vector<uint8_t> a) {
             // One below the lowest value the reader takes, 9.
             a[6] = 8;
             return a;
         },
         1, "qarc: pack.q: window byte 8 is out of range (the reader decodes windows of 2^9 to 2^30 bytes)", true},
        {"cut short", [](std::vector<uint8_t> a) { return std::vector<uint8_t>(a.begin(), a.begin() + 60); }, 0,
         "qarc: pack.q: the archive ends early (volume pack.002 missing, or the file is truncated)", true},
        {"stream byte of the first entry changed",
         [](std::vector<uint8_t> a) {
             // XOR with a nonzero mask changes the byte whatever it held. The expected message
             // stops after the entry name, so the reason the decoder gives is left open.
             a[200] ^= 0x55;
             return a;
         },
         0, "qarc: pack.q: one.txt: ", false},
    };
    return cases;
}

// The parameter is an index into Damages(), not the row itself; the test prints the row's label
// through SCOPED_TRACE.
class QarcDamaged : public QarcTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(QarcDamaged, EveryCommandFailsClearly) {
    const Damage& c = Damages()[GetParam()];
    SCOPED_TRACE(c.label);
    WriteBytes(Path("pack.q"), c.apply(SoundArchive()));
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"list", "pack.q"}, {"list", "--json", "pack.q"}, {"info", "pack.q"}, {"info", "--json", "pack.q"}}) {
        const RunResult listed = Qarc(args);
        EXPECT_EQ(listed.exitCode, c.listExit) << args[0] << args[1];
        // Where the listing succeeds, only its exit status is checked.
        if (c.listExit != 0) {
            EXPECT_EQ(listed.err, c.message + "\n") << args[0] << args[1];
        }
    }
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"test", "pack.q"}, {"extract", "pack.q", "-d", "out"}}) {
        const RunResult r = Qarc(args);
        EXPECT_EQ(r.exitCode, 1) << args[0];
        const std::vector<std::string> lines = Lines(r.err);
        // Has to be an ASSERT, because lines[0] is read below.
        ASSERT_GE(lines.size(), 1u);
        if (c.oneLine) {
            EXPECT_EQ(lines.size(), 1u) << r.err;
        }
        EXPECT_EQ(lines[0].substr(0, c.message.size()), c.message);
        for (const std::string& line : lines) EXPECT_EQ(line.rfind("qarc: pack.q: ", 0), 0u) << line;
    }
    // Nothing unverified is left: neither a damaged entry nor the ones the stream never reached.
    EXPECT_EQ(Tree("out"), std::vector<std::string>{});
}

// The range stops before Damages().size(), so a row added to the table is run without a change
// here.
INSTANTIATE_TEST_SUITE_P(Cases, QarcDamaged, ::testing::Range(size_t{0}, Damages().size()));

// A window the system cannot give: every command says so and fails, none reports an empty success.
TEST_F(QarcTest, WindowThatCannotBeAllocatedFailsEveryCommand) {
    if (!OnPosix()) GTEST_SKIP() << "no ulimit here";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    std::vector<uint8_t> archive = SoundArchive();
    // 30 is the highest window byte in range, so the range check lets it through and the failure
    // comes from the allocation of 2^30 bytes.
    archive[6] = 30;
    WriteBytes(Path("pack.q"), archive);
    for (const std::string command : {"list", "test", "extract -d out"}) {
        // The limit counts units of 1024 bytes: 600000 is about 614 million bytes, less than the
        // 1,073,741,824 the window needs. The parentheses start a subshell, so the limit ends with
        // it. Because the exit status goes to a file through echo, the shell itself returns 0 and
        // a failing command is not mistaken for a failing script.
        const std::string line = "cd '" + Path("") + "' && (ulimit -v 600000 && '" QARC_BINARY "' " + command +
                                 " pack.q 2>err.txt >out.txt; echo $? >status.txt)";
        ASSERT_EQ(std::system(line.c_str()), 0);
        const auto text = [this](const char* name) {
            const std::vector<uint8_t> bytes = Read(name);
            return std::string(bytes.begin(), bytes.end());
        };
        EXPECT_EQ(text("status.txt"), "1\n") << command;
        EXPECT_EQ(text("err.txt"),
                  "qarc: pack.q: not enough memory for the window of 2^30 bytes\n")
            << command;
    }
    // The failure has to come before extract makes its destination.
    EXPECT_FALSE(Exists("out"));
}

TEST_F(QarcTest, MissingArchiveIsNamed) {
    for (const char* command : {"list", "test", "extract"}) {
        // The command line is well formed, so the status is 1 for a failed archive and not 2 for
        // wrong usage.
        const RunResult r = Qarc({command, "none.q"});
        EXPECT_EQ(r.exitCode, 1) << command;
        EXPECT_EQ(r.err, "qarc: none.q: No such file or directory\n") << command;
    }
}

TEST_F(QarcTest, ChecksumMismatchFailsThatEntryOnly) {
    // Another writer's archive whose second entry has one inverted byte.
    const fs::path source(testing_support::Native(testing_support::SourceFile("tests/data/vectors/bad-checksum/csum.q")));
    fs::copy_file(source, Path("csum.q"));
    const RunResult tested = Qarc({"test", "csum.q"});
    EXPECT_EQ(tested.exitCode, 1);
    EXPECT_EQ(tested.err, "qarc: csum.q: P2.TXT: checksum mismatch\n");
    EXPECT_EQ(tested.out, "csum.q: 1 entry OK, checksum only, 1 failed or not checked\n");
    const RunResult extracted = Qarc({"extract", "csum.q", "-d", "out"});
    EXPECT_EQ(extracted.exitCode, 1);
    // The sound first entry is kept although the run as a whole fails, and nothing is left under
    // the name of the second.
    EXPECT_EQ(Tree("out"), std::vector<std::string>{"P1.TXT"});
    EXPECT_EQ(Read("out/P1.TXT"), testing_support::ReadFileBytes(testing_support::SourceFile(
                                      "tests/data/vectors/expected/bad-checksum/0.bin")));
}

TEST_F(QarcTest, HostileStoredNamesAreNotExtracted) {
    std::vector<encoder::Entry> entries;
    for (const char* name : {"..\\evil.txt", "ok.txt", "sub\\..\\..\\up.txt", "\\rooted.txt", "C:\\drive.txt", "dir\\"}) {
        encoder::Entry e;
        e.name = name;
        e.data = {'x'};
        entries.push_back(e);
    }
    std::vector<std::vector<uint8_t>> volumes;
    std::string error;
    ASSERT_TRUE(encoder::EncodeArchive(entries, encoder::Options(), &volumes, &error)) << error;
    // The extra level box puts such an escape where it can be seen: from box/out, "..\evil.txt"
    // would land at box/evil.txt, and Tree() below lists the whole test directory.
    fs::create_directories(Path("box"));
    WriteBytes(Path("box/pack.q"), volumes[0]);
    const RunResult r = RunQarc({"extract", "pack.q", "-d", "out", "--keep-paths"}, Path("box"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Lines(r.err), (std::vector<std::string>{
                                "qarc: pack.q: ..\\evil.txt: the stored name would leave the destination, not extracted",
                                "qarc: pack.q: sub\\..\\..\\up.txt: the stored name would leave the destination, not extracted",
                                "qarc: pack.q: C:\\drive.txt: the stored name would leave the destination, not extracted",
                                "qarc: pack.q: dir\\: the stored name names no file, not extracted"}));
    // A leading backslash is dropped, as the reader drops it below a destination.
    EXPECT_EQ(Tree(), (std::vector<std::string>{"box", "box/out", "box/out/ok.txt", "box/out/rooted.txt", "box/pack.q"}));
}

}  // namespace
}  // namespace qarc_testing
