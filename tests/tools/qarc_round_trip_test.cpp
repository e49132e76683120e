// qarc_round_trip_test.cpp — create, then test, list and extract: bytes, names and times come back.
#include <nlohmann/json.hpp>
#include <regex>

#include "tests/tools/qarc_fixture.h"

namespace qarc_testing {
namespace {

// What the sample tree's stored names are, in directory order.
const std::vector<std::string> kStoredNames = {
    "in\\docs\\deep\\er\\caf\xC3\xA9 d\xC3\xA9j\xC3\xA0.txt", "in\\docs\\readme.txt", "in\\empty.dat",
    "in\\random.bin"};

// A stored name as list shows it: with the system's own separator.
std::string Shown(std::string stored) {
    // On POSIX "in\docs\readme.txt" becomes "in/docs/readme.txt"; elsewhere the stored form is
    // already the shown one.
    if (OnPosix()) std::replace(stored.begin(), stored.end(), '\\', '/');
    return stored;
}

// SampleTree puts docs/readme.txt before docs/deep. Sorting by path swaps them, so index i here is
// the same file as kStoredNames[i].
std::vector<SampleFile> InDirectoryOrder() {
    std::vector<SampleFile> files = SampleTree();
    std::sort(files.begin(), files.end(), [](const SampleFile& a, const SampleFile& b) { return a.path < b.path; });
    return files;
}

class QarcRoundTrip : public QarcTest {
protected:
    // Each test starts with the sample tree under in and a fresh pack.q made from it. A fatal
    // failure here keeps the test body from running against a missing archive.
    void SetUp() override {
        WriteTree(SampleTree(), "in");
        created_ = Qarc({"create", "pack.q", "in"});
        ASSERT_EQ(created_.exitCode, 0) << created_.err;
        EXPECT_EQ(created_.err, "");
        // 84895 is 14892 + 3 + 0 + 70000, the sizes of the four samples. The compressed figures
        // are only matched as patterns, so a change in the compressor does not break every test.
        EXPECT_TRUE(std::regex_match(created_.out, std::regex("pack\\.q: 4 entries, 84895 bytes compressed to [0-9]+ "
                                                              "\\([0-9.]+%\\), [0-9]+ bytes in 1 volume\n")))
            << created_.out;
    }
    // Kept so that a test can compare what create printed with what list reports later.
    RunResult created_;

    // Every sample file under root (kept paths) or flat, with its bytes and its time to two seconds.
    void ExpectExtracted(const std::string& root, bool keepPaths) {
        std::vector<std::string> expectedTree;
        for (const SampleFile& f : SampleTree()) {
            // For a path without a slash rfind gives npos, and npos + 1 wraps to 0, so "empty.dat"
            // is kept whole while "docs/readme.txt" becomes "readme.txt".
            const std::string relative = keepPaths ? "in/" + f.path : f.path.substr(f.path.rfind('/') + 1);
            SCOPED_TRACE(relative);
            EXPECT_EQ(Read(root + "/" + relative), f.data);
            // Clearing the lowest bit rounds down to an even second: 946684801 comes back as
            // 946684800, while 315532800 is even already and stays.
            EXPECT_EQ(ModificationTime(root + "/" + relative), f.mtime & ~int64_t{1});
            // Tree lists directories too, so each parent is expected as well: "in/docs/readme.txt"
            // adds "in" and "in/docs". Flat names have no slash and add none.
            for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1))
                expectedTree.push_back(relative.substr(0, slash));
            expectedTree.push_back(relative);
        }
        std::sort(expectedTree.begin(), expectedTree.end());
        // unique drops only neighbouring duplicates, so the sort has to come first; "in" was added
        // once for each file. The sort also gives the order that Tree returns.
        expectedTree.erase(std::unique(expectedTree.begin(), expectedTree.end()), expectedTree.end());
        // Nothing else: no staging directory, no partial files.
        EXPECT_EQ(Tree(root), expectedTree);
    }
};

TEST_F(QarcRoundTrip, TestChecksEveryEntry) {
    const RunResult r = Qarc({"test", "-v", "pack.q"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string expected;
    // The names are expected as stored, with backslashes on both systems, unlike those that list
    // prints.
    for (const std::string& name : kStoredNames) expected += "ok " + name + " (verified (sha256))\n";
    EXPECT_EQ(r.out, expected + "pack.q: 4 entries OK, verified (sha256)\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(QarcRoundTrip, ListShowsSizesTimesNamesAndTotals) {
    const RunResult r = Qarc({"list", "pack.q"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    // Fatal, because the fixed indexes below would otherwise read past the end of a shorter
    // listing.
    ASSERT_EQ(lines.size(), 10u) << r.out;
    EXPECT_EQ(lines[0], "Archive: pack.q");
    // The sample's time falls on 23:31:31; the listing shows the even second below it.
    EXPECT_EQ(lines[3], "         3  2009-02-13  23:31:30  " + Shown(kStoredNames[0]));
    EXPECT_EQ(lines[4], "     14892  2000-01-01  00:00:00  " + Shown(kStoredNames[1]));
    EXPECT_EQ(lines[5], "         0  1980-01-01  00:00:00  " + Shown(kStoredNames[2]));
    EXPECT_EQ(lines[6], "     70000  2023-11-14  22:13:20  " + Shown(kStoredNames[3]));
    EXPECT_EQ(lines[8], "     84895                        4 entries");
    EXPECT_TRUE(std::regex_match(lines[9], std::regex("Compressed: [0-9]+ bytes \\([0-9.]+% of size\\) in 1 volume found, window "
                                                      "2\\^21; the end of the stream is checked by `qarc test`")))
        << lines[9];
}

// The two figures people compare: what create said it compressed to, and what list says.
TEST_F(QarcRoundTrip, CreateAndListGiveTheSameCompressedSize) {
    std::smatch made, listed;
    ASSERT_TRUE(std::regex_search(created_.out, made, std::regex("compressed to ([0-9]+) \\(([0-9.]+%)\\)")));
    // Held in a variable because the matches in listed point into this string and are read after
    // the search.
    const std::string list = Qarc({"list", "pack.q"}).out;
    ASSERT_TRUE(std::regex_search(list, listed, std::regex("Compressed: ([0-9]+) bytes \\(([0-9.]+%) of size\\)")));
    EXPECT_EQ(made[1], listed[1]);
    EXPECT_EQ(made[2], listed[2]);
    const nlohmann::json json = nlohmann::json::parse(Qarc({"list", "--json", "pack.q"}).out);
    EXPECT_EQ(std::to_string(json["compressedSize"].get<uint64_t>()), made[1].str());
}

TEST_F(QarcRoundTrip, ListAsJson) {
    const RunResult r = Qarc({"list", "--json", "pack.q"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const nlohmann::json listing = nlohmann::json::parse(r.out);
    EXPECT_EQ(listing["volumes"], 1);
    EXPECT_EQ(listing["windowBits"], 21);
    EXPECT_EQ(listing["totalSize"], 84895);
    // Checked before the loop, which indexes four entries.
    ASSERT_EQ(listing["entries"].size(), 4u);
    const std::vector<SampleFile> files = InDirectoryOrder();
    for (size_t i = 0; i < 4; ++i) {
        // Only path follows the system's separator; storedName and name keep the backslashes.
        EXPECT_EQ(listing["entries"][i]["path"], Shown(kStoredNames[i]));
        EXPECT_EQ(listing["entries"][i]["storedName"], kStoredNames[i]);
        EXPECT_EQ(listing["entries"][i]["name"], kStoredNames[i]);
        EXPECT_EQ(listing["entries"][i]["size"], files[i].data.size());
    }
    EXPECT_EQ(listing["entries"][1]["date"], "2000-01-01");
    EXPECT_EQ(listing["entries"][1]["time"], "00:00:00");
    // The stream of a 70000-byte random file cannot be much smaller than it.
    EXPECT_GT(listing["compressedSize"].get<uint64_t>(), 70000u);
    // The archive holds more than the compressed stream, so its byte count must be strictly
    // larger.
    EXPECT_LT(listing["compressedSize"].get<uint64_t>(), listing["archiveBytes"].get<uint64_t>());
}

TEST_F(QarcRoundTrip, ExtractKeepingPathsGivesTheTreeBack) {
    const RunResult r = Qarc({"extract", "pack.q", "-d", "out", "--keep-paths"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "pack.q: 4 entries extracted to out, verified (sha256)\n");
    EXPECT_EQ(r.err, "");
    ExpectExtracted("out", true);
}

TEST_F(QarcRoundTrip, ExtractWithoutPathsTakesFileNamesAndReplacesFiles) {
    // A three-byte file already sits where the 14892-byte readme.txt will go, so the content check
    // passes only if it was replaced.
    Write("flat/readme.txt", {'o', 'l', 'd'});
    const RunResult r = Qarc({"extract", "pack.q", "-d", "flat", "-j", "-o"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ExpectExtracted("flat", false);
}

// The names given differ from the stored ones in case and, in two of the cases, in the separator;
// the extracted files must still carry the stored spelling.
TEST_F(QarcRoundTrip, ExtractNamedEntriesWithoutRegardToCase) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> tree;
    };
    const std::vector<Case> cases = {
        {{"IN\\DOCS\\README.TXT"}, {"readme.txt"}},
        {{"in/random.bin", "IN/Empty.Dat"}, {"empty.dat", "random.bin"}},
        // É is the upper case of é in the code page.
        {{"in/docs/DEEP/ER/CAF\xC3\x89 D\xC3\x89J\xC3\x80.TXT"}, {"caf\xC3\xA9 d\xC3\xA9j\xC3\xA0.txt"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own directory, so Tree sees only the files which that selection
        // extracted.
        const std::string out = "sel" + std::to_string(n++);
        std::vector<std::string> args = {"extract", "pack.q", "-d", out, "-j"};
        args.insert(args.end(), c.names.begin(), c.names.end());
        const RunResult r = Qarc(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Tree(out), c.tree);
    }
}

// An unmatched name turns the exit code to 5 but does not stop the run: empty.dat, named after it,
// is still extracted.
TEST_F(QarcRoundTrip, UnknownNameIsReportedAndTheOthersExtracted) {
    const RunResult r = Qarc({"extract", "pack.q", "-d", "out", "-j", "nothere.txt", "in\\empty.dat"});
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_EQ(r.err, "qarc: pack.q: nothere.txt: no such entry\n");
    EXPECT_EQ(Tree("out"), std::vector<std::string>{"empty.dat"});
}

TEST_F(QarcRoundTrip, QuietPrintsNothingAndVerboseNamesEachEntry) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"test", "-q", "pack.q"}, {"extract", "-q", "pack.q", "-d", "q"}, {"create", "-q", "q.q", "in"}}) {
        // Both streams are joined, so a stray message on either one fails the check.
        const RunResult r = Qarc(args);
        EXPECT_EQ(r.exitCode, 0) << args[0];
        EXPECT_EQ(r.out + r.err, "") << args[0];
    }
    const RunResult r = Qarc({"extract", "-v", "pack.q", "-d", "v", "--keep-paths"});
    // The lines come in archive order, one output path for each entry, with the summary last;
    // directories get no line of their own.
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"v/in/docs/deep/er/caf\xC3\xA9 d\xC3\xA9j\xC3\xA0.txt",
                                                      "v/in/docs/readme.txt", "v/in/empty.dat", "v/in/random.bin",
                                                      "pack.q: 4 entries extracted to v, verified (sha256)"}));
}

// With -q, list prints just the entry lines, hence two lines for two operands. In the second
// operand everything up to and including ".." is dropped, which leaves "empty.dat".
TEST_F(QarcRoundTrip, StoredNamesAreRelative) {
    // An absolute operand and one that climbs out are stored below the archive's root, as tar does.
    const RunResult r = Qarc({"create", "abs.q", Path("in/docs/readme.txt"), "in/docs/../empty.dat"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const RunResult listed = Qarc({"list", "-q", "abs.q"});
    const std::vector<std::string> lines = Lines(listed.out);
    ASSERT_EQ(lines.size(), 2u);
    // Stored without the leading "/" (or, on Windows, the drive and the separator after it).
    std::string stored = Path("in/docs/readme.txt");
    // Cutting after the first separator turns "/a/in" into "a/in" and "C:\a\in" into "a\in"; the
    // replace below then gives the stored backslash form.
    stored = stored.substr(stored.find_first_of("/\\") + 1);
    std::replace(stored.begin(), stored.end(), '/', '\\');
    // The name follows the last pair of spaces in the line, which holds as long as the path itself
    // contains no two spaces in a row.
    EXPECT_EQ(lines[0].substr(lines[0].rfind("  ") + 2), Shown(stored));
    EXPECT_EQ(lines[1].substr(lines[1].rfind("  ") + 2), "empty.dat");
}

}  // namespace
}  // namespace qarc_testing
