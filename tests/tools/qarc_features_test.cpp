// qarc_features_test.cpp — the everyday conventions (selection by wildcard and directory, -p, aliases,
// --version, one-line usage errors), the verdicts on things that are not a sound first volume, test
// checking stored names and writing nothing, info, --volume-dir, and the SHA-256 digest that sees
// damage the format's checksum misses.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "encoder/archive_encoder.h"
#include "tests/tools/qarc_fixture.h"

namespace qarc_testing {
namespace {

namespace fs = std::filesystem;

// The path is used as given, so callers pass Path(...) when the file belongs in the test's folder.
// The parent is created first because an ofstream creates no directories.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(fs::u8path(path).parent_path());
    // Binary mode keeps Windows from turning each 0x0A into two bytes. The stream is a temporary,
    // closed at the end of the statement, so the bytes are in the file before the next command
    // reads it.
    std::ofstream(fs::u8path(path), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string Text(const char* text) { return text; }
// Copied by iterators, so the string's own length counts and a zero byte inside it is kept.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Calls the encoder library directly, past the create command, so that a test can store names,
// extra strings and mismatched digests of its own choosing. Only the first volume is returned:
// entries given here must fit one volume under the default Options.
std::vector<uint8_t> Encode(const std::vector<encoder::Entry>& entries) {
    std::vector<std::vector<uint8_t>> volumes;
    std::string error;
    // An EXPECT does not stop the test. If the encoder also left no volume, at(0) below throws and
    // GoogleTest reports that as a failure too.
    EXPECT_TRUE(encoder::EncodeArchive(entries, encoder::Options(), &volumes, &error)) << error;
    return volumes.at(0);
}

// The extra string is where an entry's digest goes, as "sha256=" and 64 hex digits. Left empty,
// the entry has only the format's checksum, and test reports it as "checksum only".
encoder::Entry EntryOf(const std::string& name, const std::string& data, const std::string& extra = "") {
    encoder::Entry e;
    e.name = name;
    e.data = Bytes(data);
    e.extra = extra;
    return e;
}

// A tree with directories, for selecting by NAME.
class QarcSelection : public QarcTest {
protected:
    // Each file holds one letter of its own, so what -p writes spells out which entries were
    // selected and in which order. The upper-case .MD is there for the patterns that must ignore
    // case.
    void SetUp() override {
        Write("src/git/a.md", Bytes("A"));
        Write("src/git/b.MD", Bytes("B"));
        Write("src/git/contrib/c.txt", Bytes("C"));
        Write("src/git/contrib/deep/d.txt", Bytes("D"));
        Write("src/docs/e.txt", Bytes("E"));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against an
        // archive that was not made.
        ASSERT_EQ(Qarc({"create", "pack.q", "src"}).exitCode, 0);
    }
};

TEST_F(QarcSelection, NamesSelectByExactNameWildcardAndDirectory) {
    struct Case {
        std::vector<std::string> names;
        std::string bytes;  // what -p writes: the selected entries in directory order
    };
    // The directory order is the scan's: docs before git, files before subdirectories.
    ASSERT_EQ(Qarc({"extract", "-p", "pack.q"}).out, "EABCD");
    // Case and the direction of the slashes do not matter, and a leading ./ is dropped. A pattern
    // without a separator reaches every depth: *.txt finds E in docs, C in contrib and D in deep.
    // A directory's name, with or without its slash, stands for all below it, so src/git/contrib
    // gives C and D.
    for (const Case& c : std::vector<Case>{
             {{"src/git/a.md"}, "A"},
             {{"SRC\\GIT\\A.MD"}, "A"},
             {{"./src/git/a.md"}, "A"},
             {{"src\\git\\*.md"}, "AB"},
             {{"src/git/?.md"}, "AB"},
             {{"*.txt"}, "ECD"},
             {{"src/[dg]*/e.*"}, "E"},
             {{"src/git/[!a].md"}, "B"},
             {{"src/git/contrib/"}, "CD"},
             {{"src/git/contrib"}, "CD"},
             {{"./src/git/contrib/deep\\"}, "D"},
             {{"src/git/contrib/", "src/docs/e.txt"}, "ECD"},  // directory order, not the order given
             {{"src/git/a.md", "*.md"}, "AB"},                // selected once
         }) {
        // The archive comes first and everything after it is a NAME, so the case's names can
        // simply be appended.
        std::vector<std::string> args = {"x", "-p", "pack.q"};
        args.insert(args.end(), c.names.begin(), c.names.end());
        const RunResult r = Qarc(args);
        EXPECT_EQ(r.exitCode, 0) << c.names[0] << r.err;
        EXPECT_EQ(r.out, c.bytes) << c.names[0];
        EXPECT_EQ(r.err, "") << c.names[0];
    }
    // A name must match whole components from the root of the stored path. src/gi is only the
    // beginning of a directory's name, git/a.md lacks its src, and a.md/x treats a file as a
    // directory. A pattern that matches nothing is an error as well, with exit code 5, apart from
    // 1 for a bad archive and 2 for wrong usage.
    for (const std::string& name : {Text("src/gi"), Text("src/git/contrib/x*"), Text("git/a.md"), Text("src/git/a.md/x")}) {
        const RunResult r = Qarc({"extract", "-p", "pack.q", name});
        EXPECT_EQ(r.exitCode, 5) << name;
        EXPECT_EQ(r.err, "qarc: pack.q: " + name + ": no such entry\n") << name;
    }
}

TEST_F(QarcSelection, SelectedEntriesExtractAndTest) {
    // With --keep-paths the whole stored path is rebuilt under out, starting at src and not at the
    // directory selected. Tree lists directories too, so this also shows that src/docs was not
    // created.
    const RunResult extracted = Qarc({"extract", "--keep-paths", "-d", "out", "pack.q", "src/git/contrib/"});
    EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
    EXPECT_EQ(Tree("out"), (std::vector<std::string>{"src", "src/git", "src/git/contrib", "src/git/contrib/c.txt",
                                                     "src/git/contrib/deep", "src/git/contrib/deep/d.txt"}));
    // The summary counts only the selected entries, 2 of the 5. Names are printed as stored, with
    // backslashes, whichever slash was used to select them.
    const RunResult tested = Qarc({"t", "-v", "pack.q", "*.md"});
    EXPECT_EQ(tested.exitCode, 0) << tested.err;
    EXPECT_EQ(Lines(tested.out), (std::vector<std::string>{"ok src\\git\\a.md (verified (sha256))",
                                                         "ok src\\git\\b.MD (verified (sha256))",
                                                         "pack.q: 2 entries OK, verified (sha256)"}));
}

// The one-letter commands c, l, t and x must work like the full words, and --stdout like -p.
TEST_F(QarcTest, CommandLineConventions) {
    Write("a.txt", Bytes("alpha"));
    ASSERT_EQ(Qarc({"c", "pack.q", "a.txt"}).exitCode, 0);
    EXPECT_NE(Qarc({"l", "pack.q"}).out.find("a.txt"), std::string::npos);
    EXPECT_EQ(Qarc({"t", "pack.q"}).exitCode, 0);
    EXPECT_EQ(Qarc({"x", "-d", "out", "pack.q"}).exitCode, 0);
    EXPECT_EQ(Read("out/a.txt"), Bytes("alpha"));
    EXPECT_EQ(Qarc({"extract", "--stdout", "pack.q"}).out, "alpha");

    const RunResult version = Qarc({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // rfind with position 0 can match only at the very start, so comparing its result with 0 asks
    // whether the text begins with "qarc ". The same idiom checks the starts of messages further
    // down.
    EXPECT_EQ(version.out.rfind("qarc ", 0), 0u) << version.out;

    struct Wrong {
        std::vector<std::string> args;
        std::string message;  // the start of the one line on standard error
    };
    // Wrong usage ends with exit code 2, one line on standard error and nothing on standard
    // output. The last two cases fix only the "qarc: " prefix, which leaves the wording after it
    // free to change.
    for (const Wrong& w : std::vector<Wrong>{{{"bogus"}, "qarc: unknown command bogus"},
                                             {{"bogus", "pack.q"}, "qarc: unknown command bogus"},
                                             {{"x"}, "qarc: ARCHIVE is required"},
                                             {{}, "qarc: A subcommand is required"},
                                             {{"list", "pack.q", "extra"}, "qarc: "},
                                             {{"test", "--nope", "pack.q"}, "qarc: "}}) {
        const RunResult r = Qarc(w.args);
        // The case with no arguments has no args[0], so it needs a label of its own.
        const std::string shown = w.args.empty() ? "(none)" : w.args[0];
        EXPECT_EQ(r.exitCode, 2) << shown;
        EXPECT_EQ(r.err.rfind(w.message, 0), 0u) << shown << ": " << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << shown << ": " << r.err;
        EXPECT_EQ(r.out, "") << shown;
    }
}

// What is not a sound first volume gets a verdict a person can act on, from every command.
TEST_F(QarcTest, VerdictsOnWhatIsNoArchive) {
    WriteTree(SampleTree(), "in");
    ASSERT_EQ(Qarc({"create", "--volume-size", "1440", "set.q", "in"}).exitCode, 0);
    // The cases below name set.002 and set.003, so the sample must really have filled three
    // volumes.
    ASSERT_TRUE(Exists("set.003"));
    const std::vector<uint8_t> whole = Read("set.q");
    Write("random.q", RandomBytes(500, 9));
    Write("empty.q", {});
    // The two cuts fall in different places. At 40 bytes even list and info cannot finish, so all
    // four commands give the same verdict. At 700 bytes the cut lies in the entries' data, and
    // only test is asked about it.
    Write("cut.q", std::vector<uint8_t>(whole.begin(), whole.begin() + 40));
    Write("cut2.q", std::vector<uint8_t>(whole.begin(), whole.begin() + 700));
    struct Case {
        std::string archive;
        std::string verdict;
    };
    // The volume said to be missing is named after the archive given: cut.q leads to cut.002. A
    // later volume is recognised by its content and answered with its number, not with "not an
    // archive".
    for (const Case& c : std::vector<Case>{
             {"random.q", "not an archive"},
             {"empty.q", "not an archive (the file is empty)"},
             {"set.002", "volume 2 of a set: give the first volume"},
             {"set.003", "volume 3 of a set: give the first volume"},
             {"cut.q", "the archive ends early (volume cut.002 missing, or the file is truncated)"},
         }) {
        // Extract is judged on the run with -d out, so that anything it wrote would land in a
        // folder that is looked for at the end. The other commands are run again without -d, and
        // that second run is the one compared.
        for (const char* command : {"list", "info", "test", "extract"}) {
            const RunResult r = Qarc({command, c.archive, "-d", "out"});
            const RunResult plain = std::string(command) == "extract" ? r : Qarc({command, c.archive});
            EXPECT_EQ(plain.exitCode, 1) << command << " " << c.archive;
            EXPECT_EQ(plain.err, "qarc: " + c.archive + ": " + c.verdict + "\n") << command << " " << c.archive;
        }
    }
    // Cut inside the entries' data: test says so once, naming the volume that would follow.
    const RunResult tested = Qarc({"test", "cut2.q"});
    EXPECT_EQ(tested.exitCode, 1);
    EXPECT_NE(tested.err.find("the archive ends early (volume cut2.002 missing, or the file is truncated)"),
              std::string::npos)
        << tested.err;
    // No extract above may have created even the destination folder, since each failed before
    // there was an entry to write.
    EXPECT_FALSE(Exists("out"));
}

// On a terminal a missing volume normally brings up a prompt for it. Here the first volume itself
// was cut to 20 bytes, so no disc could help: the command must report the truncation without
// asking. The callback would count a prompt and answer q, so the test cannot hang if one does
// appear.
TEST_F(QarcTest, TruncatedFileOnATerminalAsksForNoDisc) {
    if (!OnPosix()) GTEST_SKIP() << "no pseudo-terminal on this system";
    Write("a.txt", RandomBytes(3000, 4));
    ASSERT_EQ(Qarc({"create", "pack.q", "a.txt"}).exitCode, 0);
    const std::vector<uint8_t> whole = Read("pack.q");
    Write("pack.q", std::vector<uint8_t>(whole.begin(), whole.begin() + 20));
    int asked = 0;
    const RunResult r = RunQarcOnTerminal({"list", "pack.q"}, Path(""), "or q to give up: ", [&](const std::string&) {
        ++asked;
        return std::string("q");
    });
    EXPECT_EQ(asked, 0) << r.out;
    EXPECT_EQ(r.exitCode, 1);
    // On a terminal the error text arrives in r.out with everything else shown on the screen.
    EXPECT_NE(r.out.find("the archive ends early (volume pack.002 missing"), std::string::npos) << r.out;
}

TEST_F(QarcTest, TestChecksThatEveryStoredNameCanBeExtracted) {
    std::vector<encoder::Entry> entries = {EntryOf("ok.txt", "1"), EntryOf("..\\..\\pwn.txt", "2"),
                                           EntryOf("sub\\..\\..\\up.txt", "3"), EntryOf("C:\\drive.txt", "4"),
                                           EntryOf("dir\\", "5"), EntryOf("sub\\NUL", "6"), EntryOf("bell\x07.txt", "7")};
    WriteBytes(Path("pack.q"), Encode(entries));
    const RunResult r = Qarc({"test", "pack.q"});
    EXPECT_EQ(r.exitCode, 1);
    // Five of the seven names are refused, in directory order. The first three messages say "with
    // its path" because the last component alone would be harmless: up.txt could be extracted
    // without its path. sub\NUL is refused either way, as NUL is a device in any folder. The
    // control character in the bell name is no reason to refuse it.
    EXPECT_EQ(Lines(r.err),
              (std::vector<std::string>{
                  "qarc: pack.q: ..\\..\\pwn.txt: the stored name would leave the destination when extracted with its path",
                  "qarc: pack.q: sub\\..\\..\\up.txt: the stored name would leave the destination when extracted with its path",
                  "qarc: pack.q: C:\\drive.txt: the stored name would leave the destination when extracted with its path",
                  "qarc: pack.q: dir\\: the stored name names no file",
                  "qarc: pack.q: sub\\NUL: the stored name would leave the destination",
              }));
    // The data itself is sound: every entry decoded.
    EXPECT_EQ(r.out, "pack.q: 7 entries OK, checksum only\n");
}

// Names Windows gives to devices, and the directory itself: test refuses each name exactly as extract
// does, with and without paths, and extract writes only the entry beside it.
TEST_F(QarcTest, TestJudgesEveryStoredNameAsExtractDoes) {
    // In code page 1252 the bytes 0xB9 and 0xB3 are the superscripts 1 and 3, which Windows
    // accepts as digits in COM and LPT device names. An extension does not make a device name
    // ordinary, hence lpt0.txt and conout$.txt, and case does not count.
    const char* const refused[] = {".", "COM0", "lpt0.txt", "COM\xB9", "LPT\xB3.log", "CONIN$", "conout$.txt", "CLOCK$",
                                   "sub\\.", "sub\\CLOCK$.dat"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        // Each name gets an empty box, so nothing an earlier name left behind can affect the
        // result.
        fs::remove_all(Path("box"));
        fs::create_directories(Path("box"));
        WriteBytes(Path("box/pack.q"), Encode({EntryOf(name, "x"), EntryOf("ok.txt", "1")}));
        const RunResult tested = RunQarc({"test", "pack.q"}, Path("box"));
        EXPECT_EQ(tested.exitCode, 1);
        EXPECT_EQ(Lines(tested.err).size(), 1u) << tested.err;
        // Without paths only the last component remains: sub\. becomes . and sub\CLOCK$.dat
        // becomes CLOCK$.dat. Both must still be refused.
        for (const char* paths : {"--keep-paths", "--junk-paths"}) {
            SCOPED_TRACE(paths);
            // Removed between the two modes. Otherwise the ok.txt of the first run would still be
            // there to satisfy the check on the second.
            fs::remove_all(Path("box/out"));
            const RunResult extracted = RunQarc({"extract", "pack.q", "-d", "out", paths}, Path("box"));
            EXPECT_EQ(extracted.exitCode, 1);
            EXPECT_NE(extracted.err.find("not extracted"), std::string::npos) << extracted.err;
            // One refused name does not stop the run: ok.txt after it is still written, though the
            // exit code is 1. For sub\. not even the directory sub may be created.
            EXPECT_EQ(Tree("box/out"), (std::vector<std::string>{"ok.txt"}));
        }
    }
}

TEST_F(QarcTest, TestCreatesNoFileAndNoDirectory) {
    // strace -V is run only to learn whether the tool can be started.
    if (!OnPosix() || std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    WriteTree(SampleTree(), "in");
    ASSERT_EQ(Qarc({"create", "pack.q", "in"}).exitCode, 0);
    const std::string trace = Path("trace.txt");
    // LeakSanitizer stops under a tracer (both use ptrace): off for this run of a sanitized build.
    const std::string command = "cd '" + Path("") + "' && ASAN_OPTIONS=detect_leaks=0 strace -f -e trace=openat,open,creat,mkdir,mkdirat,rename -o '" +
                                trace + "' '" + QARC_BINARY + "' test pack.q >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(trace);
    int calls = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find("openat(") != std::string::npos) ++calls;
        EXPECT_EQ(line.find("O_CREAT"), std::string::npos) << line;
        EXPECT_EQ(line.find("O_WRONLY"), std::string::npos) << line;
        EXPECT_EQ(line.find("O_RDWR"), std::string::npos) << line;
        EXPECT_EQ(line.find("mkdir"), std::string::npos) << line;
        EXPECT_EQ(line.find("rename"), std::string::npos) << line;
    }
    // Every check in the loop would hold for an empty trace as well. At least one openat, which
    // reading the archive needs, shows that there was something to check.
    EXPECT_GT(calls, 0) << "the trace saw nothing";
}

TEST_F(QarcTest, StdoutGetsTheBytesEvenOfAnEntryThatFailsItsChecksum) {
    // Another writer's archive whose second entry has one inverted byte.
    fs::copy_file(testing_support::Native(testing_support::SourceFile("tests/data/vectors/bad-checksum/csum.q")),
                  Path("csum.q"));
    // The expected bytes of the first entry, which is sound, to tell where the damaged second
    // entry's output begins.
    const std::vector<uint8_t> first =
        testing_support::ReadFileBytes(testing_support::SourceFile("tests/data/vectors/expected/bad-checksum/0.bin"));
    const RunResult r = Qarc({"extract", "-p", "csum.q"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind("qarc: csum.q: P2.TXT: checksum mismatch (all its ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(" bytes were already written to standard output)\n"), std::string::npos) << r.err;
    // More output than the first entry alone means that bytes of the damaged one were written too.
    // The error has to say so, because what went down a pipe cannot be taken back as a file can.
    ASSERT_GT(r.out.size(), first.size());
    EXPECT_EQ(r.out.substr(0, first.size()), std::string(first.begin(), first.end()));
    // Tree without an argument lists the test's whole folder: -p leaves no file of its own there.
    EXPECT_EQ(Tree(), std::vector<std::string>{"csum.q"});
}

// The stored digest and the data disagree: test, extract and -p all say so.
TEST_F(QarcTest, StoredDigestMismatchIsDamage) {
    const std::string wrong = "sha256=" + std::string(64, '0');
    // Three entries for the three outcomes: a digest that agrees with the data, one that does not,
    // and none at all. The encoder stores the extra string it is given without comparing it with
    // the data, which is what lets bad.txt be made.
    WriteBytes(Path("pack.q"), Encode({EntryOf("good.txt", "good", "sha256=770e607624d689265ca6c44884d0807d9b054d23c473c106c72be9de08b7376c"),
                                       EntryOf("bad.txt", "bad", wrong), EntryOf("plain.txt", "plain")}));
    const RunResult tested = Qarc({"test", "-v", "pack.q"});
    EXPECT_EQ(tested.exitCode, 1);
    EXPECT_EQ(tested.err, "qarc: pack.q: bad.txt: the data differs from its stored sha256 digest (damage the checksum missed)\n");
    // Only entries that passed count as OK, split by how they were checked: 2 OK is 1 verified and
    // 1 checksum only. bad.txt appears as the 1 failed and gets no "ok" line.
    EXPECT_EQ(Lines(tested.out), (std::vector<std::string>{"ok good.txt (verified (sha256))", "ok plain.txt (checksum only)",
                                                         "pack.q: 2 entries OK, 1 verified (sha256), 1 checksum only, "
                                                         "1 failed or not checked"}));
    const RunResult extracted = Qarc({"extract", "pack.q", "-d", "out"});
    EXPECT_EQ(extracted.exitCode, 1);
    // The entry that failed leaves no file, and the sound entry after it is still extracted.
    EXPECT_EQ(Tree("out"), (std::vector<std::string>{"good.txt", "plain.txt"}));
    const RunResult piped = Qarc({"extract", "-p", "pack.q", "bad.txt"});
    EXPECT_EQ(piped.exitCode, 1);
    EXPECT_EQ(piped.out, "bad");
    EXPECT_NE(piped.err.find("(all its 3 bytes were already written to standard output)"), std::string::npos) << piped.err;
}

// The 16-bit checksum cancels two equal changes a multiple of 16 bytes apart, such as a match
// copying a damaged byte 10,000 bytes on. Such an archive is made here directly: its stream holds
// the damaged bytes (which pass the checksum) and its extra string the digest of the sound ones.
TEST_F(QarcTest, DigestSeesDamageTheChecksumMisses) {
    const std::vector<uint8_t> block = RandomBytes(10000, 21);
    std::string sound(block.begin(), block.end());
    // Doubling the block puts the same byte at 100 and at 10100, so XOR with the same value
    // changes both alike. They lie 10,000 bytes apart, which is 625 times 16, as the cancellation
    // requires.
    sound += sound;
    std::string damaged = sound;
    damaged[100] = static_cast<char>(damaged[100] ^ 0x5A);
    damaged[10100] = static_cast<char>(damaged[10100] ^ 0x5A);
    Write("sound.bin", Bytes(sound));
    ASSERT_EQ(Qarc({"create", "made.q", "sound.bin"}).exitCode, 0);
    // This holds the whole JSON listing. The digest of the sound bytes is taken out of it, from
    // the extra field that create filled in for the first entry.
    const std::string extra = Qarc({"list", "--json", "made.q"}).out;
    const std::string digest = nlohmann::json::parse(extra)["entries"][0]["extra"];
    WriteBytes(Path("pack.q"), Encode({EntryOf("sound.bin", damaged, digest)}));
    WriteBytes(Path("plain.q"), Encode({EntryOf("sound.bin", damaged)}));
    // The control: with no digest stored, the same damaged data passes. The failure of pack.q
    // below can therefore come only from the digest.
    const RunResult plain = Qarc({"test", "plain.q"});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out, "plain.q: 1 entry OK, checksum only\n");
    const RunResult r = Qarc({"test", "pack.q"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "qarc: pack.q: sound.bin: the data differs from its stored sha256 digest (damage the checksum missed)\n");
    EXPECT_EQ(Qarc({"test", "made.q"}).out, "made.q: 1 entry OK, verified (sha256)\n");
}

// --salvage keeps a damaged entry's decoded bytes beside it, never under its own name.
TEST_F(QarcTest, SalvageKeepsWhatDecodedAsNameDotDamaged) {
    fs::copy_file(testing_support::Native(testing_support::SourceFile("tests/data/vectors/bad-checksum/csum.q")),
                  Path("csum.q"));
    // Without --salvage the damaged P2.TXT leaves nothing at all, while the sound P1.TXT is kept.
    const RunResult plain = Qarc({"extract", "csum.q", "-d", "plain"});
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_EQ(Tree("plain"), std::vector<std::string>{"P1.TXT"});
    const RunResult r = Qarc({"extract", "--salvage", "csum.q", "-d", "out"});
    // Salvaging does not turn damage into success: the exit code stays 1 and the mismatch is still
    // reported, followed by a line that says where the decoded bytes went.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Tree("out"), (std::vector<std::string>{"P1.TXT", "P2.TXT.damaged"}));
    EXPECT_NE(r.err.find("P2.TXT: checksum mismatch"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("out/P2.TXT.damaged: what decoded of P2.TXT before the damage"), std::string::npos) << r.err;
    // A later run does not replace that salvage without -o.
    const RunResult again = Qarc({"extract", "--salvage", "-n", "csum.q", "-d", "out"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("P2.TXT.damaged: already exists"), std::string::npos) << again.err;

    // Damage the checksum missed, seen by the digest: salvaged the same way.
    WriteBytes(Path("pack.q"), Encode({EntryOf("bad.txt", "bad", "sha256=" + std::string(64, '0'))}));
    const RunResult digest = Qarc({"extract", "--salvage", "pack.q", "-d", "dig"});
    EXPECT_EQ(digest.exitCode, 1);
    EXPECT_EQ(Tree("dig"), std::vector<std::string>{"bad.txt.damaged"});
    // A digest can be compared only after the whole entry has been decoded, so here the salvaged
    // file holds all 3 bytes.
    EXPECT_EQ(Read("dig/bad.txt.damaged"), Bytes("bad"));
}

TEST_F(QarcTest, CreateSkipsWhatItCannotStoreStoresDuplicatesOnceAndWarns) {
    Write("in/a.txt", Bytes("a"));
    Write("in/d/b.txt", Bytes("b"));
    fs::create_directories(Path("in/empty"));
    // True only where the FIFO was really made. The symlink and the messages expected for both
    // depend on it, so elsewhere the test runs with just the files and the empty directory.
    const bool special = OnPosix() && MakeFifo(Path("in/pipe"));
    if (special) fs::create_symlink("/proc/self/mem", Path("in/mem"));  // unreadable, found only by reading
    const RunResult refused = Qarc({"create", "refused.q", "in"});
    // Without --skip-unstorable a pipe or an unreadable file makes create fail with 3. The empty
    // directory alone is only worth a warning, hence 0 where there are no special files.
    EXPECT_EQ(refused.exitCode, special ? 3 : 0) << refused.err;
    // The argument in already covers the other two, so a.txt and b.txt are met twice. Stored names
    // are compared after the leading ./ is dropped, which is why ./in/d/b.txt collides with
    // in\d\b.txt.
    const RunResult r = Qarc({"create", "--skip-unstorable", "pack.q", "in", "in/a.txt", "./in/d"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The order matters, as the lines are compared as a list: first what the walk through in
    // finds, then the duplicates from the later arguments, and last in/mem, whose trouble shows
    // only when its data is read.
    std::vector<std::string> expected = {"qarc: warning: in/empty: empty directory not stored (archives hold files only)"};
    if (special) expected.push_back("qarc: warning: in/pipe: not a regular file or directory; left out");
    expected.push_back("qarc: warning: in/a.txt: stored name in\\a.txt already taken; stored once");
    expected.push_back("qarc: warning: ./in/d/b.txt: stored name in\\d\\b.txt already taken; stored once");
    if (special) expected.insert(expected.end(), {"qarc: in/mem: Input/output error", "qarc: warning: in/mem: left out"});
    EXPECT_EQ(Lines(r.err), expected);
    // Each file comes out once, and the pipe and in/mem contributed nothing.
    EXPECT_EQ(Qarc({"extract", "-p", "pack.q"}).out, "ab");

    // A longer set's later volume beside a new archive of the same name is pointed out.
    Write("r.bin", RandomBytes(5000, 8));
    // Random bytes do not compress, so 5,000 of them need several volumes of 1k. With old.q
    // removed, old.002 remains to be found beside the new, short archive.
    ASSERT_EQ(Qarc({"create", "--volume-size", "1k", "old.q", "r.bin"}).exitCode, 0);
    fs::remove(Path("old.q"));
    const RunResult stale = Qarc({"create", "old.q", "in/a.txt"});
    EXPECT_EQ(stale.exitCode, 0);
    EXPECT_EQ(stale.err, "qarc: warning: old.002: a volume 2 of another set lies beside the new archive (--force "
                         "removes such volumes)\n");
}

// Whatever bytes a path or a stored name holds, --json prints a document that parses, with every
// control character (C1 included) escaped.
TEST_F(QarcTest, JsonPrintsAnyPathAndEscapesEveryControl) {
    std::vector<encoder::Entry> entries(1);
    // ESC ]0;x BEL is the sequence with which many terminals set the window title, so printing the
    // name raw would act on the terminal.
    entries[0].name = "a\x81\x9D\x1B]0;x\x07.txt";  // code page 1252 has no letters at 0x81 and 0x9D
    entries[0].data = Bytes("x");
    const std::string archive = OnPosix() ? "\xFF.q" : "pack.q";  // not UTF-8: a name only POSIX allows
    WriteBytes(Path(archive), Encode(entries));
    const RunResult r = Qarc({"list", "--json", archive});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The first two are U+0081 and U+009D in UTF-8. Parsing alone would not catch them, because
    // JSON demands escapes only below U+0020, so the raw output is searched as well.
    for (const char* raw : {"\xC2\x81", "\xC2\x9D", "\x1B", "\x07"}) EXPECT_EQ(r.out.find(raw), std::string::npos);
    const nlohmann::json listing = nlohmann::json::parse(r.out);
    // A path byte that is not valid UTF-8 is shown as the four characters \xff, since JSON text
    // cannot hold the byte itself.
    EXPECT_EQ(listing["archive"], OnPosix() ? "\\xff.q" : "pack.q");
    EXPECT_EQ(listing["entries"][0]["storedName"], "a\u0081\u009D\u001B]0;x\u0007.txt");
    EXPECT_NE(r.out.find("a\\u0081\\u009d\\u001b]0;x\\u0007.txt"), std::string::npos) << r.out;
}

// Two files whose names differ only in case are two entries: neither is lost, and the warning tells
// what a system that ignores case will do with them.
TEST_F(QarcTest, NamesDifferingOnlyInCaseAreBothStored) {
    if (!OnPosix()) GTEST_SKIP() << "this system's names ignore case";
    // The contents differ, so that reading both files back at the end shows neither was written
    // over the other.
    Write("in/Index.html", Bytes("upper"));
    Write("in/index.html", Bytes("lower"));
    const RunResult r = Qarc({"create", "pack.q", "in"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The warning goes to the later of the two names and mentions the earlier one. Upper case
    // sorts first here, so it is index.html that is stored beside Index.html.
    EXPECT_EQ(r.err, "qarc: warning: in/index.html: stored as in\\index.html beside in\\Index.html, which differs only "
                     "in case; a system that ignores case extracts one of them\n");
    EXPECT_EQ(Qarc({"test", "pack.q"}).exitCode, 0);
    ASSERT_EQ(Qarc({"extract", "pack.q", "-d", "out"}).exitCode, 0);
    EXPECT_EQ(Read("out/in/Index.html"), Bytes("upper"));
    EXPECT_EQ(Read("out/in/index.html"), Bytes("lower"));
}

// The reader of the output going away (`| head -1`) ends the run quietly with 141 on every system,
// as SIGPIPE does on POSIX.
TEST_F(QarcTest, OutputReaderGoingAwayEndsWith141) {
    std::string text;
    // At least 1 MiB, far more than a pipe usually buffers. The command is therefore still writing
    // when the reader closes its end, and cannot finish before it notices.
    for (int i = 0; text.size() < (1u << 20); ++i) text += "line " + std::to_string(i) + "\n";
    Write("in/lines.txt", Bytes(text));
    ASSERT_EQ(Qarc({"create", "--parser", "greedy", "pack.q", "in"}).exitCode, 0);
    const RunResult r = RunQarcIntoClosedPipe({"extract", "-p", "pack.q"}, Path(""));
    EXPECT_EQ(r.out, "line 0");
    // 141 is 128 plus 13, the number of SIGPIPE, which is how a shell reports a process ended by
    // that signal.
    EXPECT_EQ(r.exitCode, 141);
    EXPECT_EQ(r.err, "");
    // Line by line: the listing, and the names -v prints as entries are checked.
    std::vector<encoder::Entry> many(3000);
    for (size_t i = 0; i < many.size(); ++i) many[i].name = "entry-" + std::to_string(i) + ".txt";
    WriteBytes(Path("many.q"), Encode(many));
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"list", "many.q"}, {"list", "--json", "many.q"}, {"test", "-v", "many.q"}}) {
        const RunResult lines = RunQarcIntoClosedPipe(args, Path(""));
        EXPECT_EQ(lines.exitCode, 141) << args[0] << " " << args[1];
        EXPECT_EQ(lines.err, "") << args[0] << " " << args[1];
    }
}

TEST_F(QarcTest, InfoShowsTheLayoutAndAfterAFullReadWhereEntriesBegin) {
    WriteTree(SampleTree(), "in");
    // The 70,000 random bytes in the sample do not compress, so they fill more than three volumes
    // of 20k and the set ends in the fourth.
    ASSERT_EQ(Qarc({"create", "--volume-size", "20k", "-w", "16", "pack.q", "in"}).exitCode, 0);
    const RunResult info = Qarc({"info", "pack.q"});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("Header: version 1.90, window byte 16 (2^16 = 65536 bytes), reserved byte 0"), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("Directory: 4 entries in "), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Volumes: 4 found"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("known after a full read (info --full)"), std::string::npos) << info.out;
    // list -v and info are two ways to the same report, so their output must agree to the byte.
    EXPECT_EQ(Qarc({"list", "-v", "pack.q"}).out, info.out);

    const RunResult full = Qarc({"info", "--full", "--json", "pack.q"});
    EXPECT_EQ(full.exitCode, 0) << full.err;
    const nlohmann::json doc = nlohmann::json::parse(full.out);
    EXPECT_EQ(doc["volumes"], 4);
    EXPECT_EQ(doc["volumesMissing"], false);
    std::vector<int> starts;
    // Entries follow each other without gaps in the decoded data, so each begins at the sum of the
    // sizes before it. The empty entry adds nothing, and the entry after it has the same offset.
    uint64_t offset = 0;
    for (const auto& e : doc["entries"]) {
        starts.push_back(e["startVolume"]);
        EXPECT_EQ(e["offset"], offset);
        offset += e["size"].get<uint64_t>();
    }
    // Directory order: the text, the small file, the empty one, then 70,000 random bytes.
    EXPECT_EQ(starts.front(), 1);
    // Data runs forward through the set, so no entry can begin in an earlier volume than the one
    // before it. The last entry is the large one: it begins before volume 4 and runs on into it.
    EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
    EXPECT_LT(starts.back(), 4);

    // A full read needs every volume, so the loss of the last one must be reported even though the
    // directory itself can still be read.
    fs::remove(Path("pack.004"));
    const RunResult missing = Qarc({"info", "--full", "pack.q"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("the archive ends early (volume pack.004 missing"), std::string::npos) << missing.err;
}

TEST_F(QarcTest, VolumeDirsAreWhereLaterVolumesAreLookedForInOrder) {
    WriteTree(SampleTree(), "in");
    ASSERT_EQ(Qarc({"create", "--volume-size", "1440", "pack.q", "in"}).exitCode, 0);
    fs::create_directories(Path("disc2"));
    fs::create_directories(Path("disc3"));
    int moved[2] = {0, 0};
    for (int n = 2;; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "pack.%03d", n);
        if (!Exists(name)) break;
        // A set over three folders: each volume is looked for beside the one before, then in each DIR.
        if (n % 3 == 0) continue;
        // Volumes 2, 5, 8 go to disc3, volumes 4, 7, 10 to disc2, and 3, 6, 9 stay beside pack.q.
        // Consecutive volumes therefore never share a folder.
        const int folder = n % 3 == 1 ? 0 : 1;
        fs::rename(Path(name), Path(std::string(folder == 0 ? "disc2/" : "disc3/") + name));
        ++moved[folder];
    }
    // Both folders must hold something, which takes at least four volumes. Otherwise a run that
    // ignored one of them could still pass.
    ASSERT_GT(moved[0], 0);
    ASSERT_GT(moved[1], 0);
    EXPECT_EQ(Qarc({"test", "pack.q"}).exitCode, 1);
    // disc2 alone is not enough, because volume 2 is already in disc3.
    EXPECT_EQ(Qarc({"test", "--volume-dir", "disc2", "pack.q"}).exitCode, 1);
    const RunResult tested = Qarc({"test", "--volume-dir", "disc3", "--volume-dir", "disc2", "pack.q"});
    EXPECT_EQ(tested.exitCode, 0) << tested.err;
    // The folders serve every archive of a test of several.
    const RunResult twice = Qarc({"test", "--volume-dir", "disc3", "--volume-dir", "disc2", "pack.q", "pack.q"});
    EXPECT_EQ(twice.exitCode, 0) << twice.err;
    // The second pass over the same archive starts afresh from its first volume and prints exactly
    // what the first one did.
    EXPECT_EQ(twice.out, tested.out + tested.out);
    const RunResult extracted =
        Qarc({"extract", "--volume-dir", Path("disc2"), "--volume-dir", Path("disc3"), "-d", "out", "--keep-paths", "pack.q"});
    EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
    for (const SampleFile& f : SampleTree()) EXPECT_EQ(Read("out/in/" + f.path), f.data) << f.path;
}

TEST_F(QarcTest, PromptKeepsTheVolumeItAsksForAfterAWrongAnswer) {
    if (!OnPosix()) GTEST_SKIP() << "no pseudo-terminal on this system";
    WriteTree(SampleTree(), "in");
    ASSERT_EQ(Qarc({"create", "--volume-size", "1440", "pack.q", "in"}).exitCode, 0);
    // Renamed, not deleted, but to a name the command has no reason to try, so it has to ask.
    fs::rename(Path("pack.002"), Path("away.002"));
    std::vector<std::string> screens;
    const RunResult r = RunQarcOnTerminal({"test", "pack.q"}, Path(""), "or q to give up: ", [&](const std::string& shown) {
        screens.push_back(shown);
        // The first answer is a path that does not exist, the second gives up. Without that q the
        // command would go on asking.
        return screens.size() == 1 ? Path("nowhere/pack.002") : std::string("q");
    });
    ASSERT_EQ(screens.size(), 2u) << r.out;
    // The second prompt, after the echo of the first answer, still names the volume where it belongs.
    const std::string second = screens[1].substr(screens[0].size());
    const size_t at = second.find("volume 2 not found: ");
    ASSERT_NE(at, std::string::npos) << second;
    // The line ends at \r or \n, since a terminal may send both. The name must be pack.002 again,
    // not the nowhere/pack.002 typed in the wrong answer.
    EXPECT_EQ(second.substr(at, second.find_first_of("\r\n", at) - at), "volume 2 not found: pack.002") << second;
    EXPECT_NE(second.find("Insert the disc with pack.002 "), std::string::npos) << second;
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("the archive ends early (volume pack.002 missing"), std::string::npos) << r.out;
}

TEST_F(QarcTest, ArchivePathsLongerThan255BytesAreRead) {
    if (!OnPosix()) GTEST_SKIP() << "Windows paths beyond 260 characters need a prefix of their own";
    WriteTree(SampleTree(), "in");
    // Each turn adds a component of 23 characters and a slash. No single name comes near the usual
    // limit of 255 bytes; only the path as a whole exceeds it. The set is split so that the paths
    // of later volumes are as long.
    std::string folder;
    while (Path(folder).size() < 300) folder += "a-folder-of-a-long-path/";
    fs::create_directories(Path(folder));
    const std::string archive = Path(folder + "pack.q");
    ASSERT_EQ(Qarc({"create", "--volume-size", "1440", archive, "in"}).exitCode, 0);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"list", archive}, {"test", archive}, {"extract", archive, "-d", "out"}}) {
        const RunResult r = Qarc(args);
        EXPECT_EQ(r.exitCode, 0) << args[0] << ": " << r.err;
    }
    for (const SampleFile& f : SampleTree()) EXPECT_EQ(Read("out/in/" + f.path), f.data) << f.path;
}

TEST_F(QarcTest, ManPageAndCompletionComeFromTheOptionTable) {
    const RunResult man = Qarc({"--help-man"});
    EXPECT_EQ(man.exitCode, 0);
    EXPECT_EQ(man.out.rfind(".TH QARC 1", 0), 0u);
    for (const char* command : {"create", "list", "info", "test", "extract"}) {
        EXPECT_NE(man.out.find(std::string(".SS \\fB") + command), std::string::npos) << command;
        // Every long option --help shows is in the page.
        const std::string help = Qarc({command, "--help"}).out;
        // An option's name runs from the two dashes to a space, comma, equals sign or line end. If
        // none follows, end is npos and substr takes the rest. A bare -- gives an empty name and
        // is passed over.
        for (size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
            const size_t end = help.find_first_of(" ,=\n", at);
            std::string option = help.substr(at + 2, end - at - 2);
            if (option.empty() || option == "help") continue;
            std::string roff;
            // The page writes each hyphen as \- in roff, so --volume-size is looked for as
            // \-\-volume\-size.
            for (char c : option) roff += c == '-' ? std::string("\\-") : std::string(1, c);
            EXPECT_NE(man.out.find("\\-\\-" + roff), std::string::npos) << command << " --" << option;
        }
    }
    const RunResult bash = Qarc({"--help-bash-completion"});
    ASSERT_EQ(bash.exitCode, 0);
    if (!OnPosix()) return;  // no bash to try the completion with
    Write("qarc.bash", Bytes(bash.out));
    // Archives are offered by their first volumes only; an option's value from its own values.
    Write("disk.q", Bytes("x"));
    Write("disk.002", Bytes("x"));
    Write("disk.txt", Bytes("x"));
    // Each case is a command line as typed, its last word being the one to complete, and the words
    // that should be offered. An empty last word is written '' so that it still counts as a word.
    // After create's archive any file may follow as input, so disk.002 is offered there but not to
    // list or x.
    const struct {
        const char* words;
        const char* offered;
    } cases[] = {
        {"qarc x --st", "--stdout"},
        {"qarc in", "info"},
        {"qarc create --vol", "--volume-size"},
        {"qarc list di", "disk.q disk.txt"},
        {"qarc x di", "disk.q disk.txt"},
        {"qarc create pack.q di", "disk.002 disk.q disk.txt"},
        {"qarc create --parser ''", "greedy lazy optimal"},
        {"qarc create --parser l", "lazy"},
        {"qarc create --volume-size 1", "1.2m 1.44m"},
        {"qarc create --volume-size c", "cd650 cd700"},
        {"qarc create -w ''", ""},
    };
    std::string script = "source ./qarc.bash\n";
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        // Bash sets COMP_WORDS and COMP_CWORD itself when Tab is pressed; here they are set by
        // hand and _qarc is called directly. The offers are sorted, so their order does not
        // matter. The closing echo gives one output line per case, even where nothing is offered,
        // which keeps the output in step with expected.
        script += std::string("COMP_WORDS=(") + c.words + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _qarc; " +
                  "printf '%s\\n' \"${COMPREPLY[*]}\" | tr ' ' '\\n' | sort | tr '\\n' ' ' | sed 's/ $//'; echo\n";
        expected.push_back(c.offered);
    }
    Write("complete.sh", Bytes(script));
    // Standard error goes into the same file, so a complaint from bash shows up as a difference in
    // the comparison below.
    const std::string command = "cd '" + Path("") + "' && bash ./complete.sh > out.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<uint8_t> completed = Read("out.txt");
    EXPECT_EQ(Lines(std::string(completed.begin(), completed.end())), expected);
}

}  // namespace
}  // namespace qarc_testing
