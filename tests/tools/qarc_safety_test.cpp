// qarc_safety_test.cpp — extract touches only what it owns: no link below the destination is
// followed, no existing file is replaced unless asked or by bytes that were not verified, two entries
// never merge into one file, a full or read-only disk is one line and exit 4, a signal leaves no
// partial or temporary file, nothing that is not a regular file is read as a volume, and no stored
// name reaches the terminal with its control characters.
#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "encoder/archive_encoder.h"
#include "tests/tools/qarc_fixture.h"

namespace qarc_testing {
namespace {

namespace fs = std::filesystem;

// Runs the qarc binary on archives built for each test and checks its exit code, its messages and
// the files left on disk. A test writes an archive, prepares the destination, runs a command and
// compares the result with the entries it began with. MountedDestination adds a small tmpfs for
// disk errors; the signal tests start qarc in the background, wait until its files appear and then
// send the signal. The exit codes expected are 0 for success, 1 for an archive that is damaged or
// cannot be read, 2 for contradictory options, 4 for trouble at the destination and 128 + n for
// signal n.
constexpr int kSecondsAllowed = 60;

// One entry as it goes into the archive; tests keep the list and compare extracted files with its
// data afterwards.
struct Stored {
    std::string name;
    std::vector<uint8_t> data;
};

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// An archive of entries, its first volume at path, cut into volumes of volumeBytes when not 0.
void WriteArchive(const std::string& path, const std::vector<Stored>& stored, uint64_t volumeBytes = 0) {
    std::vector<encoder::Entry> entries;
    for (const Stored& s : stored) {
        encoder::Entry e;
        e.name = s.name;
        e.data = s.data;
        // A DOS date packs years since 1980 from bit 9, the month from bit 5 and the day below:
        // 20, 1 and 1 make 10240 + 32 + 1 = 10273.
        e.dosDate = static_cast<uint16_t>((20 << 9) | (1 << 5) | 1);  // 2000-01-01
        entries.push_back(e);
    }
    encoder::Options options;
    options.maxVolumeSize = volumeBytes;
    options.parser = encoder::Parser::Greedy;  // the data is random: no parser finds much
    std::vector<std::vector<uint8_t>> volumes;
    std::string error;
    // A failed ASSERT returns from this helper only, and needs it to return void; the failure is
    // recorded against the running test.
    ASSERT_TRUE(encoder::EncodeArchive(entries, options, &volumes, &error)) << error;
    ASSERT_TRUE(encoder::WriteVolumes(path, volumes, &error)) << error;
}

// Names in a directory tree that qarc would have made for its temporaries.
std::vector<std::string> Temporaries(const std::string& root) {
    std::vector<std::string> found;
    std::error_code ec;
    // The error-code forms end the walk instead of throwing. That matters because a test calls
    // this while qarc is creating and removing files in the same tree.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().filename().string().rfind(".qarc", 0) == 0) found.push_back(it->path().string());
    return found;
}

bool HasControlCharacter(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return true;
    }
    return false;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class QarcSafety : public QarcTest {
protected:
    void Archive(const std::vector<Stored>& stored) { WriteArchive(Path("pack.q"), stored); }
};

// --- links below the destination -------------------------------------------------------------------

TEST_F(QarcSafety, LinkedDirectoryBelowTheDestinationIsNeverFollowed) {
    // Either separator in a stored name reaches the same directory.
    for (const std::string& name : {std::string("sub\\file"), std::string("sub/file")}) {
        SCOPED_TRACE(name);
        // Both trees are rebuilt for each spelling of the name. remove_all deletes the link in
        // dest itself and does not go through it.
        fs::remove_all(Path("outside")), fs::remove_all(Path("dest"));
        fs::create_directories(Path("outside"));
        fs::create_directories(Path("dest"));
        fs::create_symlink(Path("outside"), Path("dest/sub"));
        Archive({{name, Bytes("data")}, {"other.txt", Bytes("ok")}});
        // Neither keeping paths nor overwriting may turn into leave to follow the link, so all
        // three runs expect the same refusal.
        for (const std::vector<std::string>& extra : {std::vector<std::string>{}, std::vector<std::string>{"--keep-paths"},
                                                      std::vector<std::string>{"-o"}}) {
            std::vector<std::string> args = {"extract", "pack.q", "-d", "dest"};
            args.insert(args.end(), extra.begin(), extra.end());
            // The previous run extracted this file. Left in place, it would add an "already
            // exists" line to the runs without -o, and the exact comparison of standard error
            // would fail.
            fs::remove(Path("dest/other.txt"));
            const RunResult r = Qarc(args);
            EXPECT_EQ(r.exitCode, 4);
            EXPECT_EQ(r.err, "qarc: dest/sub: is a symbolic link, not followed (dest/sub/file not extracted)\n");
            // An empty directory shows that nothing was written through the link; other.txt below
            // shows that one refused entry does not stop the rest.
            EXPECT_EQ(Tree("outside"), std::vector<std::string>{});
            EXPECT_EQ(Read("dest/other.txt"), Bytes("ok"));
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Path("dest/sub"))));
        }
    }
}

TEST_F(QarcSafety, LinkAtTheEntrysNameIsReplacedItselfOnlyWithOverwrite) {
    Archive({{"hello.txt", Bytes("new")}});
    // The link points at this file, so any write through dest/hello.txt would change its content.
    Write("victim", Bytes("precious"));
    fs::create_directories(Path("dest"));
    fs::create_symlink(Path("victim"), Path("dest/hello.txt"));
    const RunResult kept = Qarc({"extract", "pack.q", "-d", "dest"});
    EXPECT_EQ(kept.exitCode, 4);
    EXPECT_NE(kept.err.find("dest/hello.txt: already exists, not replaced"), std::string::npos) << kept.err;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Path("dest/hello.txt"))));

    const RunResult replaced = Qarc({"extract", "pack.q", "-d", "dest", "-o"});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    // With -o the name must become a regular file of its own. Truncating and writing the existing
    // path would have kept the link and put "new" into victim.
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(Path("dest/hello.txt"))));
    EXPECT_EQ(Read("dest/hello.txt"), Bytes("new"));
    EXPECT_EQ(Read("victim"), Bytes("precious"));
}

// --- existing files and collisions -----------------------------------------------------------------

TEST_F(QarcSafety, ExistingFilesFollowTheOverwriteChoice) {
    struct Case {
        std::vector<std::string> flags;
        int exitCode;
        std::string content;  // of dest/a.txt afterwards
        std::string out;      // a part of standard output
        std::string err;      // standard error
    };
    // Without a flag an existing file is an error (exit 4), while -n makes keeping it the
    // requested result (exit 0). In both cases b.txt is still extracted, hence 1 of 2.
    const std::vector<Case> cases = {
        {{}, 4, "old", "pack.q: 1 of 2 entries extracted to dest",
         "qarc: dest/a.txt: already exists, not replaced (-o replaces, -n keeps existing files)\n"},
        {{"-n", "-v"}, 0, "old", "dest/a.txt: exists, kept\ndest/b.txt\npack.q: 1 of 2 entries extracted to dest, 1 existing file kept", ""},
        {{"--no-overwrite"}, 0, "old", "pack.q: 1 of 2 entries extracted to dest, 1 existing file kept", ""},
        {{"-o"}, 0, "new", "pack.q: 2 entries extracted to dest", ""},
        {{"--overwrite"}, 0, "new", "pack.q: 2 entries extracted to dest", ""},
    };
    Archive({{"a.txt", Bytes("new")}, {"b.txt", Bytes("b")}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags.empty() ? "no flag" : c.flags[0]);
        fs::remove_all(Path("dest"));
        Write("dest/a.txt", Bytes("old"));
        std::vector<std::string> args = {"extract", "pack.q", "-d", "dest"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        const RunResult r = Qarc(args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(Read("dest/a.txt"), Bytes(c.content));
        EXPECT_EQ(Read("dest/b.txt"), Bytes("b"));
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_EQ(r.err, c.err);
        // The exact listing also catches a temporary file left beside the two entries.
        EXPECT_EQ(Tree("dest"), (std::vector<std::string>{"a.txt", "b.txt"}));
    }
    // Options that contradict each other are a usage error, exit 2, rather than the last one
    // winning.
    EXPECT_EQ(Qarc({"extract", "pack.q", "-n", "-o"}).exitCode, 2);
    EXPECT_EQ(Qarc({"extract", "pack.q", "-j", "--keep-paths"}).exitCode, 2);
}

TEST_F(QarcSafety, OnATerminalEachExistingFileIsAskedAbout) {
    Archive({{"a.txt", Bytes("new a")}, {"b.txt", Bytes("new b")}, {"c.txt", Bytes("new c")}, {"d.txt", Bytes("new d")}});
    struct Case {
        std::vector<std::string> answers;
        std::vector<std::string> contents;  // a, b, c, d afterwards
    };
    // A capital letter settles all later files: in the second case "n" keeps a, then "A" replaces
    // b, c and d, so two answers cover four files. In the last, "what" is not accepted and a is
    // asked about again, which takes five answers.
    const std::vector<Case> cases = {
        {{"y", "n", "y", "n"}, {"new a", "old b", "new c", "old d"}},
        {{"n", "A"}, {"old a", "new b", "new c", "new d"}},
        {{"y", "N"}, {"new a", "old b", "old c", "old d"}},
        {{"what", "y", "y", "y", "y"}, {"new a", "new b", "new c", "new d"}},  // asked again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers[0] + c.answers[1]);
        fs::remove_all(Path("dest"));
        for (const char* name : {"a", "b", "c", "d"}) Write(std::string("dest/") + name + ".txt", Bytes(std::string("old ") + name));
        // Counts the questions. at() throws if qarc asks more often than the case has answers, and
        // the comparison after the run catches too few questions.
        size_t asked = 0;
        // The prompt searched for is the end of the question, so an answer is typed only once the
        // whole question is on the terminal.
        const RunResult r = RunQarcOnTerminal({"extract", "pack.q", "-d", "dest"}, Path(""), "[N]one: ",
                                              [&](const std::string&) { return c.answers.at(asked++); });
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(asked, c.answers.size()) << r.out;
        EXPECT_NE(r.out.find("replace dest/a.txt? [y]es, [n]o, [A]ll, [N]one: "), std::string::npos) << r.out;
        int i = 0;
        for (const char* name : {"a", "b", "c", "d"})
            EXPECT_EQ(Read(std::string("dest/") + name + ".txt"), Bytes(c.contents[static_cast<size_t>(i++)])) << name;
    }
}

TEST_F(QarcSafety, EntriesThatMeetInOneFileAreRefusedUnlessOverwriting) {
    // With -j the directories fall away and five entries meet in two names: one, two and four give
    // x.txt, while the top level and three give X.TXT.
    Archive({{"one\\x.txt", Bytes("first")}, {"two\\x.txt", Bytes("second")}, {"X.TXT", Bytes("upper")},
             {"three\\X.TXT", Bytes("third")}, {"four/x.txt", Bytes("fourth")}});
    const RunResult junked = Qarc({"extract", "pack.q", "-d", "flat", "-j"});
    // The first entry to claim a name keeps it, so two are extracted and three are refused, each
    // message naming the entry that came first.
    EXPECT_EQ(junked.exitCode, 4);
    EXPECT_EQ(Lines(junked.err),
              (std::vector<std::string>{"qarc: pack.q: two\\x.txt: goes to the same file as one\\x.txt (flat/x.txt), not "
                                        "extracted (-o lets a later entry replace an earlier one)",
                                        "qarc: pack.q: three\\X.TXT: goes to the same file as X.TXT (flat/X.TXT), not "
                                        "extracted (-o lets a later entry replace an earlier one)",
                                        "qarc: pack.q: four/x.txt: goes to the same file as one\\x.txt (flat/x.txt), not "
                                        "extracted (-o lets a later entry replace an earlier one)"}));
    EXPECT_EQ(junked.out, "pack.q: 2 of 5 entries extracted to flat, checksum only\n");
    // Names are compared as this file system compares them: X.TXT is another file than x.txt.
    EXPECT_EQ(Tree("flat"), (std::vector<std::string>{"X.TXT", "x.txt"}));
    EXPECT_EQ(Read("flat/x.txt"), Bytes("first"));
    EXPECT_EQ(Read("flat/X.TXT"), Bytes("upper"));

    // With -o the last entry wins instead: x.txt ends as "fourth" and X.TXT as "third".
    const RunResult overwriting = Qarc({"extract", "pack.q", "-d", "over", "-j", "-o"});
    EXPECT_EQ(overwriting.exitCode, 0) << overwriting.err;
    EXPECT_EQ(Read("over/x.txt"), Bytes("fourth"));
    EXPECT_EQ(Tree("over"), (std::vector<std::string>{"X.TXT", "x.txt"}));
    EXPECT_EQ(Read("over/X.TXT"), Bytes("third"));

    // Without -j the directories keep the names apart, so the same archive extracts with no
    // collision.
    const RunResult kept = Qarc({"extract", "pack.q", "-d", "tree"});
    EXPECT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_EQ(Tree("tree"), (std::vector<std::string>{"X.TXT", "four", "four/x.txt", "one", "one/x.txt", "three",
                                                      "three/X.TXT", "two", "two/x.txt"}));
}

TEST_F(QarcSafety, DamagedEntryLeavesTheFileItWouldReplace) {
    fs::copy_file(testing_support::Native(testing_support::SourceFile("tests/data/vectors/bad-checksum/csum.q")),
                  Path("csum.q"));
    const std::vector<uint8_t> old = RandomBytes(5000, 4);
    // The old content and a fixed modification time are both set, so the test can tell an
    // untouched file from one that was replaced or rewritten.
    Write("out/P2.TXT", old, 1000000000);
    const RunResult r = Qarc({"extract", "csum.q", "-d", "out", "-o"});
    // Damage in the archive gives exit 1, not the 4 of a destination problem, and -o does not let
    // unverified bytes replace a file.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "qarc: csum.q: P2.TXT: checksum mismatch\n");
    EXPECT_EQ(Read("out/P2.TXT"), old);
    EXPECT_EQ(ModificationTime("out/P2.TXT"), 1000000000);
    // P1.TXT is there because a bad entry does not hold back the others; nothing else may remain
    // of the failed one.
    EXPECT_EQ(Tree("out"), (std::vector<std::string>{"P1.TXT", "P2.TXT"}));
}

// --- what qarc reads --------------------------------------------------------------------------------

TEST_F(QarcSafety, FifoIsRefusedAsArchiveAndAsVolume) {
    // Opening a FIFO for reading normally blocks until somebody opens it for writing, and nobody
    // does here. A qarc that opened it that way would hang instead of giving this message.
    ASSERT_EQ(mkfifo(Path("fifo.q").c_str(), 0600), 0);
    for (const char* command : {"list", "test", "extract"}) {
        const RunResult r = Qarc({command, "fifo.q"});
        EXPECT_EQ(r.exitCode, 1) << command;
        EXPECT_EQ(r.err, "qarc: fifo.q: is a FIFO, not a regular file\n") << command;
    }
    // Random data hardly shrinks, so 6000 bytes in volumes of at most 2048 need at least three.
    // The check for pack.003 makes sure that pack.002 is a middle volume before it is swapped for
    // a FIFO.
    WriteArchive(Path("pack.q"), {{"r.bin", RandomBytes(6000, 9)}}, 2048);
    ASSERT_TRUE(Exists("pack.003"));
    fs::remove(Path("pack.002"));
    ASSERT_EQ(mkfifo(Path("pack.002").c_str(), 0600), 0);
    for (const char* command : {"list", "test", "extract"}) {
        const RunResult r = Qarc({command, "pack.q"});
        EXPECT_EQ(r.exitCode, 1) << command;
        EXPECT_EQ(r.err, "qarc: pack.q: volume pack.002: is a FIFO, not a regular file\n") << command;
    }
    // The first volume is intact, yet no partial r.bin may come from it.
    EXPECT_FALSE(Exists("r.bin"));
}

TEST_F(QarcSafety, ControlCharactersInNamesAreShownEscaped) {
    Archive({{"a\rb.txt", Bytes("1")}, {"c\x1b[Kd.txt", Bytes("2")}, {"e\nf.txt", Bytes("3")}, {"g\x81h.txt", Bytes("4")}});
    const std::vector<std::string> shown = {"a\\x0db.txt", "c\\x1b[Kd.txt", "e\\x0af.txt", "g\\u0081h.txt"};
    const RunResult listed = Qarc({"list", "pack.q"});
    EXPECT_EQ(listed.exitCode, 0);
    const RunResult extracted = Qarc({"extract", "-v", "pack.q", "-d", "out"});
    EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
    // Each name is where it belongs, under its real name.
    EXPECT_EQ(Read("out/e\nf.txt"), Bytes("3"));
    // The second extraction meets the files of the first, which brings the same names into error
    // messages as well.
    const RunResult refused = Qarc({"extract", "pack.q", "-d", "out"});
    EXPECT_EQ(refused.exitCode, 4);
    for (const RunResult* r : {&listed, &extracted, &refused}) {
        EXPECT_FALSE(HasControlCharacter(r->out + r->err)) << r->out << r->err;
        // Exactly one escaped form of each name is expected per run, so a name that is dropped or
        // printed twice fails too.
        for (const std::string& name : shown) EXPECT_EQ(Count(r->out + r->err, name), 1u) << name;
    }
    // Four names and the summary make five lines; a raw newline from e\nf.txt would make six.
    EXPECT_EQ(Lines(extracted.out).size(), 5u);
    EXPECT_EQ(Lines(refused.err).size(), 4u);
}

// --- a disk that refuses ----------------------------------------------------------------------------

class MountedDestination : public QarcSafety {
protected:
    // A small tmpfs at dest with options, or a skip when that cannot be had.
    void Mount(const char* options) {
        if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
        fs::create_directories(Path("dest"));
        if (mount("tmpfs", Path("dest").c_str(), "tmpfs", 0, options) != 0) GTEST_SKIP() << "mount: " << strerror(errno);
        mounted_ = true;
    }
    // Changes the tmpfs that Mount made, without unmounting it. Mount passes no flags, so a
    // read-only destination is made by mounting first and remounting with MS_RDONLY.
    void Remount(unsigned long flags, const char* options) {
        ASSERT_EQ(mount("tmpfs", Path("dest").c_str(), "tmpfs", MS_REMOUNT | flags, options), 0) << strerror(errno);
    }
    void TearDown() override {
        // MNT_DETACH takes the mount out of the tree even if something still uses it, so the
        // test's directory can be removed afterwards.
        if (mounted_) umount2(Path("dest").c_str(), MNT_DETACH);
    }

private:
    // Set only after mount succeeded, so TearDown does not try to unmount a plain directory.
    bool mounted_ = false;
};

// The number in each name is the entry's index in the list. Tests get back from a file to its
// expected data with stoul, which stops at the dot: "12.bin" gives 12.
std::vector<Stored> ManyEntries(size_t count, size_t size) {
    std::vector<Stored> stored;
    for (size_t i = 0; i < count; ++i)
        stored.push_back({"in\\" + std::to_string(i) + ".bin", RandomBytes(size, static_cast<uint32_t>(i + 1))});
    return stored;
}

TEST_F(MountedDestination, FullDiskIsOneLineAndExit4) {
    // 1 MiB is 1048576 bytes: three entries of 300000 fit (900000), a fourth does not (1200000).
    // The archive lies outside dest and takes none of this space.
    Mount("size=1m");
    const std::vector<Stored> stored = ManyEntries(6, 300000);
    Archive(stored);
    const RunResult r = Qarc({"extract", "pack.q", "-d", "dest"});
    EXPECT_EQ(r.exitCode, 4);
    // One line means that qarc stops at the first write that finds the disk full, rather than
    // reporting every remaining entry.
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(Count(r.err, "No space left on device"), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("qarc: dest/in/", 0), 0u) << r.err;
    // What is there is whole; the entry that did not fit left nothing.
    const std::vector<std::string> tree = Tree("dest/in");
    EXPECT_FALSE(tree.empty());
    EXPECT_LT(tree.size(), stored.size());
    for (const std::string& name : tree) EXPECT_EQ(Read("dest/in/" + name), stored[std::stoul(name)].data) << name;
}

TEST_F(MountedDestination, ReadOnlyDestinationIsOneLine) {
    Mount("size=1m");
    Remount(MS_RDONLY, "size=1m");
    // Forty entries would give forty lines if each were tried. The first failure, making dest/in,
    // must end the run.
    Archive(ManyEntries(40, 100));
    const RunResult r = Qarc({"extract", "pack.q", "-d", "dest"});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(r.err, "qarc: dest/in: Read-only file system (dest/in/0.bin not extracted)\n");
}

// --- signals ----------------------------------------------------------------------------------------

TEST_F(QarcSafety, SignalsLeaveNoPartialFile) {
    // 40 entries of 256 KiB are 10 MiB, enough work for the signal to arrive while extraction is
    // still going on.
    const std::vector<Stored> stored = ManyEntries(40, 256 * 1024);
    Archive(stored);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove_all(Path("dest"));
        const int devNull = open("/dev/null", O_WRONLY);
        const Background run = StartQarc({"extract", "pack.q", "-d", "dest"}, Path(""), devNull);
        close(devNull);
        // Once the first file is in place the decoder is inside a later one.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSecondsAllowed);
        // If the file never appears, the loop ends at the deadline and the checks below report the
        // failure, so the test cannot hang here.
        while (!Exists("dest/in/0.bin") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        kill(run.pid, signal);
        std::string err;
        // SIGINT (2) gives 130 and SIGTERM (15) gives 143. The runner gives the same number
        // whether qarc died of the signal or exited with that code itself, so either passes.
        EXPECT_EQ(FinishQarc(run, kSecondsAllowed, &err), 128 + signal);
        EXPECT_NE(err.find("interrupted"), std::string::npos) << err;
        const std::vector<std::string> tree = Tree("dest/in");
        // Fewer files than entries proves that the signal came in the middle; after a finished run
        // the checks below would prove nothing.
        EXPECT_LT(tree.size(), stored.size());
        EXPECT_EQ(Temporaries(Path("dest")), std::vector<std::string>{});
        for (const std::string& name : tree) EXPECT_EQ(Read("dest/in/" + name), stored[std::stoul(name)].data) << name;
    }
}

TEST_F(QarcSafety, SignalsDuringCreateLeaveTheOldArchiveAndNoTemporary) {
    // Eight files of 4 MiB, 32 MiB in all, keep create busy over many 1 MiB volumes.
    for (int i = 0; i < 8; ++i) Write("in/" + std::to_string(i) + ".bin", RandomBytes(4 << 20, static_cast<uint32_t>(i + 7)));
    Write("pack.q", Bytes("the archive of an earlier run"));
    // Has the prefix that Temporaries looks for but belongs to no run of this test. Cleaning up by
    // pattern instead of by the run's own files would delete it, so it must survive every round.
    Write(".qarc-1-1.tmp", Bytes("somebody else's"));
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal));
        const int devNull = open("/dev/null", O_WRONLY);
        const Background run = StartQarc({"create", "-f", "--volume-size", "1m", "pack.q", "in"}, Path(""), devNull);
        close(devNull);
        // Temporary volumes are being written once one of ours shows beside the archive.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSecondsAllowed);
        // Leaves out the foreign file, which is there from the start; counting it would end the
        // wait below before qarc had written anything.
        auto ours = [&] {
            std::vector<std::string> found = Temporaries(Path(""));
            found.erase(std::remove(found.begin(), found.end(), Path(".qarc-1-1.tmp")), found.end());
            return found;
        };
        while (ours().empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        kill(run.pid, signal);
        std::string err;
        EXPECT_EQ(FinishQarc(run, kSecondsAllowed, &err), 128 + signal);
        EXPECT_NE(err.find("interrupted; no archive written"), std::string::npos) << err;
        EXPECT_EQ(ours(), std::vector<std::string>{});
        // The old archive keeps its bytes and no second volume appears, so an interrupted create
        // has put none of its new volumes under their final names.
        EXPECT_EQ(Read("pack.q"), Bytes("the archive of an earlier run"));
        EXPECT_FALSE(Exists("pack.002"));
        EXPECT_EQ(Read(".qarc-1-1.tmp"), Bytes("somebody else's"));
    }
}

TEST_F(QarcSafety, ReaderOfTheOutputGoingAwayStopsTheRunCleanly) {
    const std::vector<Stored> stored = ManyEntries(40, 256 * 1024);
    Archive(stored);
    int pipeFds[2];
    // The reading end must not live on in qarc, or the pipe would never break.
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    const Background run = StartQarc({"extract", "-v", "pack.q", "-d", "dest"}, Path(""), pipeFds[1]);
    // Only qarc holds the writing end from here on, so the read loop also ends if qarc stops
    // without a full line.
    close(pipeFds[1]);
    // As `| head -1` does: one line, then the pipe is closed.
    std::string line;
    char c;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') line += c;
    // Must come before FinishQarc: qarc's next write then raises SIGPIPE, where an open but unread
    // pipe could fill up and block it.
    close(pipeFds[0]);
    EXPECT_EQ(line, "dest/in/0.bin");
    std::string err;
    // SIGPIPE is 13, so 141 is expected, with nothing on standard error: a reader that has seen
    // enough is no fault to report.
    EXPECT_EQ(FinishQarc(run, kSecondsAllowed, &err), 128 + SIGPIPE);
    EXPECT_EQ(err, "");
    const std::vector<std::string> tree = Tree("dest/in");
    // Shows that qarc stopped when its reader left instead of extracting the rest unseen; the
    // files it did finish must be whole.
    EXPECT_LT(tree.size(), stored.size());
    EXPECT_EQ(Temporaries(Path("dest")), std::vector<std::string>{});
    for (const std::string& name : tree) EXPECT_EQ(Read("dest/in/" + name), stored[std::stoul(name)].data) << name;
}

}  // namespace
}  // namespace qarc_testing
