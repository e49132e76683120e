// qarc_rescue_test.cpp — what qarc says of sets that are incomplete or not all of one set: the
// volumes missing between those found, a volume cut short, the entries a failure left unchecked, a
// date that is no date, and a later volume that may be another set's.
#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "encoder/archive_encoder.h"
#include "tests/tools/qarc_fixture.h"

namespace qarc_testing {
namespace {

namespace fs = std::filesystem;

std::string VolumeFile(const std::string& stem, int n) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, ".%03d", n);
    return n == 1 ? stem + ".q" : stem + suffix;
}

class QarcRescue : public QarcTest {
protected:
    // Makes stem.q, stem.002, ... in folder from files (name, size, seed) of random bytes; returns
    // the number of volumes.
    int MakeSet(const std::string& folder, const std::string& volumeSize,
                const std::vector<std::tuple<std::string, size_t, uint32_t>>& files, const std::string& stem = "pack") {
        for (const auto& file : files) Write(folder + "/in/" + std::get<0>(file), RandomBytes(std::get<1>(file), std::get<2>(file)));
        const RunResult r = RunQarc({"create", "--volume-size", volumeSize, stem + ".q", "in"}, Path(folder));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        int count = 0;
        while (Exists(folder + "/" + VolumeFile(stem, count + 1))) ++count;
        return count;
    }
    // Eight volumes of 20 KiB, the last short: one large entry, then eleven small ones.
    int MakeEightVolumes() {
        std::vector<std::tuple<std::string, size_t, uint32_t>> files{{"big.bin", 150000, 1}};
        for (int i = 1; i <= 11; ++i) files.emplace_back("s" + std::to_string(i) + ".txt", 500, 100 + i);
        return MakeSet(".", "20k", files);
    }
};

// list names what the naming rule shows missing between the volumes found, or past a full last
// one, and fails as for any incomplete set; the volumes in a folder given are found there.
TEST_F(QarcRescue, ListNamesTheVolumesMissingBetweenThoseFound) {
    ASSERT_EQ(MakeEightVolumes(), 8);
    const struct {
        const char* label;
        std::vector<int> removed;
        std::string message;  // "" when the set is whole
        std::vector<int> missingJson;
    } cases[] = {
        {"second volume gone", {2}, "volume missing: pack.002 (volume 2)", {2}},
        {"two gaps", {2, 5, 6}, "volumes missing: pack.002 (volume 2), pack.005 to pack.006 (volumes 5 to 6)", {2, 5, 6}},
        {"a gap and the last one", {3, 8}, "volumes missing: pack.003 (volume 3), and from pack.008 (volume 8) on", {3}},
        {"the end only", {7, 8}, "volumes missing from pack.007 (volume 7) on", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::create_directories(Path("aside"));
        for (int n : c.removed) fs::rename(Path(VolumeFile("pack", n)), Path("aside/" + VolumeFile("pack", n)));
        const RunResult listed = Qarc({"list", "pack.q"});
        EXPECT_EQ(listed.exitCode, 1);
        EXPECT_EQ(listed.err, "qarc: pack.q: " + c.message + "\n");
        EXPECT_NE(listed.out.find("Compressed: unknown (" + c.message + ")"), std::string::npos) << listed.out;
        const RunResult json = Qarc({"list", "--json", "pack.q"});
        EXPECT_EQ(json.exitCode, 1);
        const nlohmann::json doc = nlohmann::json::parse(json.out);
        EXPECT_EQ(doc["volumesMissing"], true);
        EXPECT_EQ(doc["missingVolumes"].get<std::vector<int>>(), c.missingJson);
        EXPECT_EQ(doc["volumes"], 8 - static_cast<int>(c.removed.size()));
        // In the folder where they are, they are found.
        const RunResult found = Qarc({"list", "--volume-dir", "elsewhere", "--volume-dir", "aside", "pack.q"});
        EXPECT_EQ(found.exitCode, 0) << found.err;
        EXPECT_NE(found.out.find(" in 8 volumes,"), std::string::npos) << found.out;
        for (int n : c.removed) fs::rename(Path("aside/" + VolumeFile("pack", n)), Path(VolumeFile("pack", n)));
    }
}

// A later volume shorter than the ones before it that ends the stream is cut short: the failure
// names it and its size, not a volume after it that never existed.
TEST_F(QarcRescue, VolumeCutShortIsNamedNotTheOneAfterIt) {
    ASSERT_EQ(MakeEightVolumes(), 8);
    for (int n = 5; n <= 8; ++n) fs::remove(Path(VolumeFile("pack", n)));
    fs::resize_file(Path("pack.004"), 12345);
    const std::string cut = "qarc: pack.q: the archive ends early: volume pack.004 is cut short (it ends at 12,345 bytes, "
                            "the volumes before it hold 20,480)";
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"test", "pack.q"}, {"extract", "pack.q", "-d", "out"}, {"extract", "-p", "pack.q"}}) {
        const RunResult r = Qarc(args);
        EXPECT_EQ(r.exitCode, 1) << args[1];
        EXPECT_EQ(Lines(r.err).at(0).substr(0, cut.size()), cut) << r.err;
    }
    // A full volume whose successor is gone is still a missing volume.
    fs::resize_file(Path("pack.004"), 0);
    fs::remove(Path("pack.004"));
    EXPECT_EQ(Lines(Qarc({"test", "pack.q"}).err).at(0),
              "qarc: pack.q: the archive ends early (volume pack.004 missing, or the file is truncated)");
}

// test -v names every selected entry a failure left unchecked, and where the stream stopped.
TEST_F(QarcRescue, VerboseTestNamesEachEntryNotReached) {
    ASSERT_EQ(MakeEightVolumes(), 8);
    fs::remove(Path("pack.003"));
    const RunResult r = Qarc({"test", "-v", "pack.q"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "qarc: pack.q: the archive ends early (volume pack.003 missing, or the file is truncated)\n");
    std::vector<std::string> expected;
    for (const char* name : {"s1", "s10", "s11", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9"})
        expected.push_back(std::string("not checked in\\") + name +
                           ".txt (not reached: the stream stopped in entry 1 of 12, in\\big.bin)");
    expected.push_back("pack.q: 0 entries OK, 12 failed or not checked");
    EXPECT_EQ(Lines(r.out), expected);
    // Selected entries only, and the one asked for that lies behind the failure among them.
    const RunResult some = Qarc({"test", "-v", "pack.q", "in/s2.txt", "in/s9.txt"});
    EXPECT_EQ(Lines(some.out), (std::vector<std::string>{
                                   "not checked in\\s2.txt (not reached: the stream stopped in entry 1 of 12, in\\big.bin)",
                                   "not checked in\\s9.txt (not reached: the stream stopped in entry 1 of 12, in\\big.bin)",
                                   "pack.q: 0 entries OK, 2 failed or not checked"}));
    EXPECT_EQ(Qarc({"test", "pack.q"}).out, "pack.q: 0 entries OK, 12 failed or not checked\n");
}

// A stored date that names no day costs the extracted file its time, not its bytes: test warns and
// still passes.
TEST_F(QarcRescue, DateThatIsNoDateIsAWarningOfTest) {
    // Both words 0 is a date left out, as other writers leave it, not damage.
    const struct {
        const char* name;
        uint16_t date, time;
    } stamps[] = {{"good.txt", 0x5a21, 0x6000}, {"month13.txt", 0x21a1, 0x0000}, {"hour25.txt", 0x5a21, 25 << 11},
                  {"none.txt", 0, 0}};
    std::vector<encoder::Entry> entries(std::size(stamps));
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].name = stamps[i].name;
        entries[i].data = RandomBytes(100, uint32_t(i));
        entries[i].dosDate = stamps[i].date;
        entries[i].dosTime = stamps[i].time;
    }
    std::vector<std::vector<uint8_t>> volumes;
    std::string error;
    ASSERT_TRUE(encoder::EncodeArchive(entries, encoder::Options(), &volumes, &error)) << error;
    Write("dates.q", volumes.at(0));
    const RunResult r = Qarc({"test", "dates.q"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Lines(r.err), (std::vector<std::string>{
                                "qarc: warning: dates.q: month13.txt: the stored date 1996-13-01 00:00:00 is no real "
                                "date (extract leaves the file with the time it is written)",
                                "qarc: warning: dates.q: hour25.txt: the stored date 2025-01-01 25:00:00 is no real "
                                "date (extract leaves the file with the time it is written)"}));
    EXPECT_EQ(r.out, "dates.q: 4 entries OK, checksum only\n");
    EXPECT_EQ(Qarc({"test", "-q", "dates.q"}).err, "");
}

// Damage found soon after a later volume begins hints that the volume is another set's; found far
// into it, it is only damage.
TEST_F(QarcRescue, FailureEarlyInALaterVolumeSaysItMayBeAnotherSets) {
    const struct {
        const char* label;
        size_t firstEntry;  // random bytes, in volumes of 200 KiB
        std::string suffix;
    } cases[] = {
        {"first entry ends 5 KiB into volume 2", 210000, "bytes into volume pack.002, which may belong to another set)"},
        {"first entry ends far into volume 2", 380000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(Path("ours"));
        fs::remove_all(Path("theirs"));
        ASSERT_EQ(MakeSet("ours", "200k", {{"a.bin", c.firstEntry, 1}, {"b.bin", 3000, 2}}), 2);
        ASSERT_EQ(MakeSet("theirs", "200k", {{"a.bin", c.firstEntry, 3}, {"b.bin", 3000, 4}}), 2);
        fs::remove(Path("ours/pack.002"));
        fs::copy_file(Path("theirs/pack.002"), Path("ours/pack.002"));
        const RunResult r = RunQarc({"test", "pack.q"}, Path("ours"));
        EXPECT_EQ(r.exitCode, 1);
        const std::string first = Lines(r.err).at(0);
        EXPECT_EQ(first.rfind("qarc: pack.q: in\\a.bin: ", 0), 0u) << first;
        if (c.suffix.empty()) {
            EXPECT_EQ(first.find("another set"), std::string::npos) << first;
        } else {
            EXPECT_EQ(first.substr(first.size() - c.suffix.size()), c.suffix) << first;
        }
    }
    // A middle volume cut short lets the stream run on into the next one's start: the hint names
    // the short volume.
    fs::remove_all(Path("ours"));
    ASSERT_EQ(MakeSet("ours", "200k", {{"a.bin", 500000, 1}}), 3);
    fs::resize_file(Path("ours/pack.002"), 200000);
    const RunResult r = RunQarc({"test", "pack.q"}, Path("ours"));
    EXPECT_NE(r.err.find("bytes into volume pack.003; volume pack.002 before it is shorter than the first, 200,000 "
                         "bytes: it may be cut short)"),
              std::string::npos)
        << r.err;
}

// test --json: one document for many archives, its keys as the README lists them, each archive's
// verdict, volumes and entry results, and the bytes a salvage read delivers; the worst exit status.
TEST_F(QarcRescue, JsonReportOfManyArchives) {
    ASSERT_EQ(MakeSet("sound", "20k", {{"a.bin", 30000, 1}, {"b.bin", 100, 2}}), 2);
    ASSERT_EQ(MakeSet("gap", "20k", {{"big.bin", 50000, 3}, {"z.bin", 100, 4}}), 3);
    fs::remove(Path("gap/pack.002"));
    fs::copy_file(testing_support::Native(testing_support::SourceFile("tests/data/vectors/bad-checksum/csum.q")),
                  Path("csum.q"));
    Write("junk.q", RandomBytes(100, 9));
    const RunResult sound = Qarc({"test", "--json", "sound/pack.q"});
    EXPECT_EQ(sound.exitCode, 0) << sound.err;
    EXPECT_EQ(nlohmann::json::parse(sound.out)["exitStatus"], 0);

    const RunResult r = Qarc({"test", "--json", "-T", "2", "sound/pack.q", "gap/pack.q", "csum.q", "junk.q"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "");
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    const auto keys = [](const nlohmann::json& object) {
        std::vector<std::string> names;
        for (const auto& item : object.items()) names.push_back(item.key());
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(keys(doc), (std::vector<std::string>{"archives", "exitStatus"}));
    EXPECT_EQ(doc["exitStatus"], 1);
    ASSERT_EQ(doc["archives"].size(), 4u);
    for (const nlohmann::json& archive : doc["archives"]) {
        EXPECT_EQ(keys(archive), (std::vector<std::string>{"archive", "bytesSalvageable", "entries", "errors", "exitStatus",
                                                            "verdict", "volumesCutShort", "volumesFound", "volumesMissing",
                                                            "volumesMissingFrom", "warnings"}));
        for (const nlohmann::json& entry : archive["entries"])
            EXPECT_EQ(keys(entry), (std::vector<std::string>{"bytesSalvageable", "path", "result", "size", "storedName",
                                                              "verifiedBy"}));
        for (const nlohmann::json& volume : archive["volumesFound"])
            EXPECT_EQ(keys(volume), (std::vector<std::string>{"bytes", "number", "path"}));
    }
    const struct {
        const char* archive;
        const char* verdict;
        std::vector<std::string> results;
        std::vector<int> found, missing;
    } expected[] = {
        {"sound/pack.q", "ok", {"ok", "ok"}, {1, 2}, {}},
        {"gap/pack.q", "incomplete", {"incomplete", "not reached"}, {1, 3}, {2}},
        {"csum.q", "damaged", {"ok", "checksum"}, {1}, {}},
        {"junk.q", "unreadable", {}, {1}, {}},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        const nlohmann::json& archive = doc["archives"][i];
        SCOPED_TRACE(expected[i].archive);
        EXPECT_EQ(archive["archive"], expected[i].archive);
        EXPECT_EQ(archive["verdict"], expected[i].verdict);
        EXPECT_EQ(archive["exitStatus"], std::string(expected[i].verdict) == "ok" ? 0 : 1);
        std::vector<std::string> results;
        for (const nlohmann::json& entry : archive["entries"]) results.push_back(entry["result"]);
        EXPECT_EQ(results, expected[i].results);
        std::vector<int> found;
        for (const nlohmann::json& volume : archive["volumesFound"]) found.push_back(volume["number"]);
        EXPECT_EQ(found, expected[i].found);
        EXPECT_EQ(archive["volumesMissing"].get<std::vector<int>>(), expected[i].missing);
        EXPECT_EQ(archive["errors"].empty(), std::string(expected[i].verdict) == "ok");
    }
    EXPECT_EQ(doc["archives"][0]["entries"][0]["verifiedBy"], "sha256");
    EXPECT_EQ(doc["archives"][0]["bytesSalvageable"], 30100);
    EXPECT_EQ(doc["archives"][2]["entries"][0]["verifiedBy"], "checksum");
    EXPECT_EQ(doc["archives"][3]["errors"], nlohmann::json::array({"junk.q: not an archive"}));
    // What the report counts for the entry the missing volume cut is what a salvage keeps of it:
    // all but the last few KiB that the first volume holds, and the original's first bytes.
    const uint64_t salvageable = doc["archives"][1]["entries"][0]["bytesSalvageable"];
    EXPECT_EQ(doc["archives"][1]["bytesSalvageable"], salvageable);
    EXPECT_GT(salvageable, 20480u - 16384u);
    EXPECT_LT(salvageable, 20480u);
    EXPECT_EQ(RunQarc({"extract", "--salvage", "pack.q", "-d", "out"}, Path("gap")).exitCode, 1);
    const std::vector<uint8_t> kept = Read("gap/out/in/big.bin.damaged");
    EXPECT_EQ(kept.size(), salvageable);
    const std::vector<uint8_t> original = Read("gap/in/big.bin");
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), original.begin()));

    // NAMEs make no report.
    EXPECT_EQ(Qarc({"test", "--json", "sound/pack.q", "a.bin"}).exitCode, 2);
}

}  // namespace
}  // namespace qarc_testing
