// qarc_several_test.cpp — qarc test and list given several archives: each archive's lines together,
// in the order given whatever the threads, and the exit status the worst of them.
#include <filesystem>
#include <functional>

#include "encoder/archive_encoder.h"
#include "tests/tools/qarc_fixture.h"

namespace qarc_testing {
namespace {

namespace fs = std::filesystem;

// Builds an archive in memory with two entries whose sizes, and the first one's name, depend on
// seed: seed 2 gives noise2.bin of 22000 random bytes and text.txt of 5002 letters. The differing
// name lets a test tell whose lines it is reading. EXPECT_TRUE does not stop on a failed encode,
// so at(0) throws if no volume came out.
std::vector<uint8_t> ArchiveOf(uint32_t seed) {
    std::vector<encoder::Entry> entries(2);
    entries[0].name = "noise" + std::to_string(seed) + ".bin";
    entries[0].data = RandomBytes(20000 + seed * 1000, seed);
    entries[1].name = "text.txt";
    entries[1].data = std::vector<uint8_t>(5000 + seed, 'a');
    std::vector<std::vector<uint8_t>> volumes;
    std::string error;
    EXPECT_TRUE(encoder::EncodeArchive(entries, encoder::Options(), &volumes, &error)) << error;
    return volumes.at(0);
}

class QarcSeveralTest : public QarcTest {
protected:
    // a1.q .. aN.q; the one numbered damaged has a byte of its stream flipped.
    std::vector<std::string> MakeArchives(int count, int damaged = 0) const {
        // Numbering starts at 1, so the default damaged value of 0 matches no archive and leaves
        // them all intact.
        std::vector<std::string> names;
        for (int i = 1; i <= count; ++i) {
            std::vector<uint8_t> bytes = ArchiveOf(static_cast<uint32_t>(i));
            // XOR with a nonzero value is sure to change the byte. The random entry hardly
            // compresses, so the archive is far longer than 3000 bytes and the index stays in
            // range; the tests rely on the damage falling in the noise entry, not in text.txt.
            if (i == damaged) bytes[bytes.size() - 3000] ^= 0x55;
            names.push_back("a" + std::to_string(i) + ".q");
            Write(names.back(), bytes);
        }
        return names;
    }
    RunResult Test(const std::vector<std::string>& options, const std::vector<std::string>& archives) const {
        std::vector<std::string> args{"test"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), archives.begin(), archives.end());
        return Qarc(args);
    }
};

TEST_F(QarcSeveralTest, GoodArchivesAreReportedInTheOrderGivenWhateverTheThreads) {
    std::vector<std::string> archives = MakeArchives(6);
    // The order becomes a5, a2, a3, a4, a1, a6, so output sorted by name would fail the
    // comparison.
    std::swap(archives[0], archives[4]);  // an order that is not the names'
    const RunResult one = Test({"-v", "-T", "1"}, archives);
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(one.err, "");
    std::vector<std::string> expected;
    for (const std::string& archive : archives) {
        // Takes one digit, which is enough up to a9.q. The archive's number is also its seed, so
        // a5.q holds noise5.bin.
        const std::string n = archive.substr(1, 1);
        expected.push_back("ok noise" + n + ".bin (checksum only)");
        expected.push_back("ok text.txt (checksum only)");
        expected.push_back(archive + ": 2 entries OK, checksum only");
    }
    EXPECT_EQ(Lines(one.out), expected);
    // The single-threaded output, already checked line by line, is the reference here; comparing
    // the whole text also catches lines of different archives mixed together.
    for (const char* threads : {"4", "0"}) {
        const RunResult many = Test({"-v", "-T", threads}, archives);
        EXPECT_EQ(many.exitCode, 0) << threads;
        EXPECT_EQ(many.out, one.out) << threads;
    }
}

TEST_F(QarcSeveralTest, OneDamagedArchiveFailsTheRunAndIsNamedWhileTheOthersPass) {
    const std::vector<std::string> archives = MakeArchives(4, 2);
    // The damaged archive is reported in the same words as when it is tested alone.
    const RunResult alone = Test({}, {"a2.q"});
    // These checks stop the test, because the output of this run becomes part of what the runs
    // over four archives must print.
    ASSERT_EQ(alone.exitCode, 1);
    ASSERT_NE(alone.err.find("qarc: a2.q: noise2.bin: "), std::string::npos) << alone.err;
    for (const char* threads : {"1", "4"}) {
        const RunResult r = Test({"-T", threads}, archives);
        EXPECT_EQ(r.exitCode, 1) << threads;
        EXPECT_EQ(r.out, "a1.q: 2 entries OK, checksum only\n" + alone.out +
                             "a3.q: 2 entries OK, checksum only\na4.q: 2 entries OK, checksum only\n")
            << threads;
        EXPECT_EQ(r.err, alone.err) << threads;
    }
}

TEST_F(QarcSeveralTest, ArchivesThatCannotBeOpenedAreFailuresOfTheirOwn) {
    MakeArchives(1);
    Write("text.q", std::vector<uint8_t>{'h', 'i', '\n'});
    // missing.q is never written, while text.q exists but holds three bytes of plain text: one
    // fails on opening, the other on its content. The good archive before them must still get its
    // line.
    const RunResult r = Test({}, {"a1.q", "missing.q", "text.q"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"a1.q: 2 entries OK, checksum only"}));
    ASSERT_EQ(Lines(r.err).size(), 2u) << r.err;
    // rfind from position 0 is a prefix test; the reason that follows the name is left open.
    EXPECT_EQ(Lines(r.err)[0].rfind("qarc: missing.q: ", 0), 0u) << r.err;
    EXPECT_EQ(Lines(r.err)[1], "qarc: text.q: not an archive");
}

TEST_F(QarcSeveralTest, EachFailureReadsTheSameAloneAsAmongOthers) {
    // Two sets of several volumes; each case damages set a and tests it alone and twice over.
    WriteTree(SampleTree(), "in");
    ASSERT_EQ(Qarc({"create", "--volume-size", "1440", "a.q", "in"}).exitCode, 0);
    fs::create_directories(Path("other"));
    Write("in2/noise.bin", RandomBytes(6000, 3));
    ASSERT_EQ(Qarc({"create", "--volume-size", "1440", "other/b.q", "in2"}).exitCode, 0);
    ASSERT_TRUE(Exists("a.003"));
    // Kept as the intact copy: the cases remove or overwrite a.002, and each must start from a
    // whole set.
    const std::vector<uint8_t> second = Read("a.002");
    const struct {
        const char* label;
        std::function<void()> damage;
        // Text that standard error must contain; where it is only the archive's prefix, any
        // wording of the failure will do.
        const char* says;
    } cases[] = {
        {"volume 2 missing", [&] { fs::remove(Path("a.002")); }, "the archive ends early (volume a.002 missing"},
        {"volume 3 where volume 2 belongs", [&] { Write("a.002", Read("a.003")); }, "volume a.002 is not volume 2 of this set"},
        // The right number, another set's bytes: damage.
        {"volume 2 of another set", [&] { Write("a.002", Read("other/b.002")); }, "qarc: a.q: "},
        {"a byte of volume 2 changed",
         [&] {
             std::vector<uint8_t> bytes = second;
             bytes[bytes.size() / 2] ^= 0x55;
             Write("a.002", bytes);
         },
         "qarc: a.q: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Undoes the previous case's damage, so the order of the cases does not matter.
        Write("a.002", second);
        c.damage();
        const RunResult alone = Test({}, {"a.q"});
        EXPECT_EQ(alone.exitCode, 1);
        EXPECT_NE(alone.err.find(c.says), std::string::npos) << alone.err;
        // The same set is named twice with two threads, so each stream must be exactly the single
        // run's text doubled, with nothing merged, dropped or interleaved.
        const RunResult twice = Test({"-T", "2"}, {"a.q", "a.q"});
        EXPECT_EQ(twice.exitCode, 1);
        EXPECT_EQ(twice.err, alone.err + alone.err);
        EXPECT_EQ(twice.out, alone.out + alone.out);
    }
}

TEST_F(QarcSeveralTest, ListShowsEachArchiveUnderItsHeadingWithTheWorstExit) {
    MakeArchives(2);
    const RunResult r = Qarc({"list", "a1.q", "missing.q", "a2.q"});
    EXPECT_EQ(r.exitCode, 1);
    const RunResult first = Qarc({"list", "a1.q"}), second = Qarc({"list", "a2.q"});
    // Standard output holds the two separate listings with just two newlines between them;
    // missing.q adds no text there and is named on standard error.
    EXPECT_EQ(r.out, first.out + "\n\n" + second.out);
    EXPECT_NE(r.err.find("missing.q"), std::string::npos);
    // Both archives exist and list well in the other form, so exit status 2 comes from combining
    // --json with more than one archive.
    EXPECT_EQ(Qarc({"list", "--json", "a1.q", "a2.q"}).exitCode, 2);
}

}  // namespace
}  // namespace qarc_testing
