// qarc_volume_test.cpp — disc sets: volumes cut to a size, read back, and a missing volume, off a
// terminal (fail at once, naming it) and on one (the prompt, answered several ways).
#include <cctype>
#include <filesystem>
#include <regex>

#include "tests/tools/qarc_fixture.h"
#include "tools/qarc/size_text.h"

namespace qarc_testing {
namespace {

namespace fs = std::filesystem;

std::string VolumeFile(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "pack.%03d", n);
    return n == 1 ? "pack.q" : name;
}

class QarcVolumes : public QarcTest {
protected:
    // Makes a set from the sample tree; returns the number of volumes.
    int MakeSet(const std::string& volumeSize) {
        WriteTree(SampleTree(), "in");
        const RunResult r = Qarc({"create", "--volume-size", volumeSize, "pack.q", "in"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        int count = 0;
        while (Exists(VolumeFile(count + 1))) ++count;
        return count;
    }
    // Extracted files that exist are whole: the same bytes as their originals.
    void ExpectOnlyWholeFiles(const std::string& root) {
        for (const SampleFile& f : SampleTree()) {
            if (Exists(root + "/in/" + f.path)) {
                EXPECT_EQ(Read(root + "/in/" + f.path), f.data) << f.path;
            }
        }
        for (const std::string& name : Tree(root)) EXPECT_EQ(name.find(".qarc"), std::string::npos) << name;
    }
    void ExpectAllExtracted(const std::string& root) {
        for (const SampleFile& f : SampleTree()) EXPECT_EQ(Read(root + "/in/" + f.path), f.data) << f.path;
    }
};

class QarcVolumeSizes : public QarcVolumes, public ::testing::WithParamInterface<const char*> {};

TEST_P(QarcVolumeSizes, SetIsCutToTheSizeAndReadsBack) {
    uint64_t limit = 0;
    const std::string size = GetParam();
    limit = std::stoull(size) * (size.back() == 'k' ? 1024 : 1);
    const int count = MakeSet(size);
    ASSERT_GT(count, 1);
    for (int n = 1; n <= count; ++n) {
        const std::vector<uint8_t> volume = Read(VolumeFile(n));
        EXPECT_LE(volume.size(), limit) << n;
        if (n > 1) {
            ASSERT_GE(volume.size(), 3u);
            EXPECT_EQ(volume[0] | volume[1] << 8, n);
        }
        // Only the last volume may be short.
        if (n < count) {
            EXPECT_EQ(volume.size(), limit) << n;
        }
    }
    const RunResult listed = Qarc({"list", "pack.q"});
    EXPECT_NE(listed.out.find(" in " + std::to_string(count) + " volumes,"), std::string::npos) << listed.out;
    const RunResult tested = Qarc({"test", "pack.q"});
    EXPECT_EQ(tested.exitCode, 0) << tested.err;
    const RunResult extracted = Qarc({"extract", "pack.q", "-d", "out", "--keep-paths"});
    EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
    ExpectAllExtracted("out");
}

INSTANTIATE_TEST_SUITE_P(Sizes, QarcVolumeSizes, ::testing::Values("700", "1440", "20k"));

// What a formatted medium holds, counted by hand from its layout (sectors less boot sector, allocation
// tables and root directory; CDs as their labelled MiB), beside numbers that keep meaning bytes.
TEST(VolumeSizeText, MediaNamesGiveTheFormattedCapacityAndNumbersStayBytes) {
    const struct {
        const char* text;
        uint64_t bytes;  // 0: refused
    } cases[] = {
        {"1.44m", 1457664},  {"1.44M", 1457664},      {"1.2m", 1213952},     {"720k", 730112},
        {"360K", 362496},    {"cd650", 681574400},    {"CD700", 734003200},  {"1440k", 1474560},
        {"1474560", 1474560}, {"700", 700},           {"2m", 2097152},       {"1.44", 0},
        {"cd", 0},           {"1.44mb", 0},           {"0", 0},
    };
    for (const auto& c : cases) {
        uint64_t bytes = 0;
        const bool parsed = qarc::ParseVolumeSize(c.text, &bytes);
        EXPECT_EQ(parsed, c.bytes != 0) << c.text;
        if (parsed) {
            EXPECT_EQ(bytes, c.bytes) << c.text;
        }
    }
}

TEST(MemoryLimitText, SizesAndSharesOfTheMemory) {
    const uint64_t memory = 8000000000;
    const struct {
        const char* text;
        uint64_t bytes;  // 0: refused
    } cases[] = {
        {"200m", 209715200}, {"1g", 1073741824}, {"5000000", 5000000}, {"25%", 2000000000},
        {"100%", 8000000000}, {"1%", 80000000},  {"0%", 0},             {"101%", 0},
        {"%", 0},            {"2.5%", 0},        {"-5%", 0},            {"200mb", 0},
    };
    for (const auto& c : cases) {
        uint64_t bytes = 0;
        const bool parsed = qarc::ParseMemoryLimit(c.text, memory, &bytes);
        EXPECT_EQ(parsed, c.bytes != 0) << c.text;
        if (parsed) {
            EXPECT_EQ(bytes, c.bytes) << c.text;
        }
    }
    // Where the system does not say how much memory it has, a share is no limit.
    uint64_t bytes = 1;
    EXPECT_TRUE(qarc::ParseMemoryLimit("50%", 0, &bytes));
    EXPECT_EQ(bytes, 0u);
}

// The level flags: -6 is the default's archive, a tight memory limit changes no byte, and a level
// with --parser is refused.
TEST_F(QarcVolumes, LevelSixAndAMemoryLimitKeepTheDefaultBytes) {
    std::vector<uint8_t> text;
    for (uint32_t i = 0; text.size() < 400000; ++i) {
        const std::string line = "line " + std::to_string(i * 7919 % 1013) + " of the list, word " + std::to_string(i % 97) + "\n";
        text.insert(text.end(), line.begin(), line.end());
    }
    Write("in/list.txt", text);
    Write("in/noise.bin", RandomBytes(100000, 31));
    ASSERT_EQ(Qarc({"create", "-q", "plain.q", "in"}).exitCode, 0);
    const RunResult six = Qarc({"create", "-q", "-6", "--memory-limit", "1k", "six.q", "in"});
    ASSERT_EQ(six.exitCode, 0) << six.err;
    EXPECT_TRUE(Read("six.q") == Read("plain.q"));
    ASSERT_EQ(Qarc({"create", "-q", "-1", "one.q", "in"}).exitCode, 0);
    EXPECT_GT(Read("one.q").size(), Read("six.q").size());
    EXPECT_EQ(Qarc({"create", "-q", "-1", "--parser", "lazy", "bad.q", "in"}).exitCode, 2);
    EXPECT_EQ(Qarc({"create", "-q", "--memory-limit", "0%", "bad.q", "in"}).exitCode, 2);
}

// Through qarc: every volume but the last fills the medium exactly, and the set reads back.
TEST_F(QarcVolumes, MediumNameCutsVolumesToItsFormattedCapacity) {
    Write("in/noise.bin", RandomBytes(800000, 18));
    const RunResult r = Qarc({"create", "--parser", "greedy", "--volume-size", "360k", "pack.q", "in"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Read("pack.q").size(), 362496u);
    EXPECT_EQ(Read("pack.002").size(), 362496u);
    EXPECT_TRUE(Exists("pack.003"));
    EXPECT_EQ(Qarc({"test", "pack.q"}).exitCode, 0);
}

// Volumes copied from a disc often come back in another case than the first volume's name; on a
// system whose names keep case the set is still one set.
TEST_F(QarcVolumes, LaterVolumesInAnotherCaseAreTheSet) {
    if (!OnPosix()) GTEST_SKIP() << "names ignore case here";
    const int count = MakeSet("1440");
    ASSERT_GT(count, 2);
    for (int n = 2; n <= count; ++n) {
        std::string upper = VolumeFile(n);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        fs::rename(Path(VolumeFile(n)), Path(upper));
    }
    const RunResult list = Qarc({"list", "pack.q"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("in " + std::to_string(count) + " volumes"), std::string::npos) << list.out;
    const RunResult test = Qarc({"test", "pack.q"});
    EXPECT_EQ(test.exitCode, 0) << test.err;
    const RunResult extract = Qarc({"extract", "pack.q", "-d", "out"});
    EXPECT_EQ(extract.exitCode, 0) << extract.err;
    ExpectAllExtracted("out");
}

// Greek letters have no place in the ANSI code page of a western Windows: the set must still be
// read, its later volumes found beside the first, and extracted below a folder named alike.
TEST_F(QarcVolumes, SetInAFolderOutsideTheAnsiCodePage) {
    const std::string folder = "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1.set";  // Ωμέγα.set
    WriteTree(SampleTree(), "in");
    fs::create_directories(fs::u8path(Path(folder)));
    const RunResult create = Qarc({"create", "--volume-size", "1440", folder + "/pack.q", "in"});
    ASSERT_EQ(create.exitCode, 0) << create.err;
    ASSERT_TRUE(Exists(folder + "/pack.003"));
    const RunResult list = Qarc({"list", folder + "/pack.q"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    const RunResult test = Qarc({"test", folder + "/pack.q"});
    EXPECT_EQ(test.exitCode, 0) << test.err;
    const RunResult extract = Qarc({"extract", folder + "/pack.q", "-d", folder + "/out"});
    EXPECT_EQ(extract.exitCode, 0) << extract.err;
    ExpectAllExtracted(folder + "/out");
    fs::remove(fs::u8path(Path(folder + "/pack.003")));
    const RunResult missing = Qarc({"test", folder + "/pack.q"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find(folder), std::string::npos) << missing.err;
}

TEST_F(QarcVolumes, ThreadCountLeavesEveryVolumeUnchanged) {
    // Several segments for the parse threads: text, then random bytes, then the text again.
    std::vector<uint8_t> data;
    for (const SampleFile& f : SampleTree()) data.insert(data.end(), f.data.begin(), f.data.end());
    while (data.size() < 400000) data.insert(data.end(), data.begin(), data.begin() + std::min<size_t>(data.size(), 90000));
    const std::vector<uint8_t> random = RandomBytes(300000, 8);
    data.insert(data.end(), random.begin(), random.end());
    data.insert(data.end(), data.begin(), data.begin() + 200000);
    Write("in/big.bin", data);
    std::vector<std::vector<uint8_t>> sets[2];
    for (int k = 0; k < 2; ++k) {
        const RunResult r = Qarc({"create", "-f", "-T", k == 0 ? "1" : "4", "--volume-size", "100k", "pack.q", "in"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (int n = 1; Exists(VolumeFile(n)); ++n) sets[k].push_back(Read(VolumeFile(n)));
    }
    EXPECT_GT(sets[0].size(), 2u);
    EXPECT_TRUE(sets[0] == sets[1]);
    EXPECT_EQ(Qarc({"test", "-q", "pack.q"}).exitCode, 0);
}

TEST_F(QarcVolumes, SetOfAnotherWriterReadsBack) {
    // 46 volumes of 9 bytes, made by an independent writer.
    const fs::path source(testing_support::Native(testing_support::SourceFile("tests/data/vectors/good-tiny-volumes")));
    for (const auto& item : fs::directory_iterator(source)) fs::copy_file(item.path(), Path(item.path().filename().string()));
    const RunResult tested = Qarc({"test", "tiny.q"});
    EXPECT_EQ(tested.exitCode, 0) << tested.err;
    EXPECT_NE(Qarc({"list", "tiny.q"}).out.find("in 46 volumes"), std::string::npos);
}

TEST_F(QarcVolumes, MissingVolumeOffATerminalFailsAtOnceNamingIt) {
    ASSERT_GE(MakeSet("1440"), 4);
    fs::rename(Path("pack.003"), Path("elsewhere"));
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"test", "pack.q"}, {"extract", "pack.q", "-d", "out", "--keep-paths"}}) {
        const RunResult r = Qarc(args, "\n\n\n");
        EXPECT_EQ(r.exitCode, 1) << args[0];
        EXPECT_EQ(r.err, "qarc: pack.q: the archive ends early (volume pack.003 missing, or the file is truncated)\n")
            << args[0];
    }
    ExpectOnlyWholeFiles("out");
    // The directory lies in volume 1: listing still works, names the volume missing between those
    // found, and does not know the compressed share.
    const RunResult listed = Qarc({"list", "pack.q"});
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_NE(listed.out.find("Compressed: unknown (volume missing: pack.003 (volume 3))"), std::string::npos)
        << listed.out;
    EXPECT_EQ(listed.err, "qarc: pack.q: volume missing: pack.003 (volume 3)\n");
}

// A set missing its second volume: -p and --salvage keep what the first volume holds of the entry
// that runs on into it (all but the last few KiB), and -p says how much of it went out.
TEST_F(QarcVolumes, StdoutAndSalvageKeepWhatTheFirstVolumeHolds) {
    std::string text;
    for (uint32_t i = 0, x = 1; text.size() < 400000; ++i) {
        x = x * 1103515245u + 12345u;
        text += "line " + std::to_string(i % 977) + " of the " + std::string(1, char('a' + (x >> 24) % 26)) + " set\n";
    }
    Write("big.txt", std::vector<uint8_t>(text.begin(), text.end()));
    ASSERT_EQ(Qarc({"create", "--volume-size", "16k", "pack.q", "big.txt"}).exitCode, 0);
    ASSERT_TRUE(Exists("pack.003"));
    fs::remove(Path("pack.002"));
    const RunResult piped = Qarc({"extract", "-p", "pack.q"});
    EXPECT_EQ(piped.exitCode, 1);
    ASSERT_GT(piped.out.size(), 16384u);
    EXPECT_EQ(piped.out, text.substr(0, piped.out.size()));
    EXPECT_NE(piped.err.find("(the first " + std::to_string(piped.out.size()) + " bytes of its " +
                             std::to_string(text.size()) + " were already written to standard output)"),
              std::string::npos)
        << piped.err;
    EXPECT_EQ(Qarc({"extract", "--salvage", "pack.q", "-d", "out"}).exitCode, 1);
    EXPECT_EQ(Tree("out"), std::vector<std::string>{"big.txt.damaged"});
    const std::vector<uint8_t> kept = Read("out/big.txt.damaged");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), piped.out);
}

// A file alone cannot tell list whether it is the whole archive: a set's first volume whose others
// are gone and a file cut short look the same, so list says what it saw and leaves the end to test.
TEST_F(QarcVolumes, ListOfASingleFileClaimsNoCompleteArchive) {
    ASSERT_GE(MakeSet("1440"), 3);
    const std::vector<uint8_t> first = Read("pack.q");
    Write("whole/in/a.bin", RandomBytes(5000, 11));
    ASSERT_EQ(RunQarc({"create", "whole.q", "in"}, Path("whole")).exitCode, 0);
    const std::vector<uint8_t> whole = Read("whole/whole.q");
    const struct {
        const char* label;
        std::vector<uint8_t> bytes;
        int testExit;
    } cases[] = {
        {"first volume, the others gone", first, 1},
        {"single file cut short", std::vector<uint8_t>(whole.begin(), whole.end() - 20), 1},
        {"whole single file", whole, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Write("alone/pack.q", c.bytes);
        const RunResult listed = RunQarc({"list", "pack.q"}, Path("alone"));
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        EXPECT_TRUE(std::regex_search(listed.out, std::regex("\nCompressed: [0-9]+ bytes \\([0-9.]+% of size\\) in 1 volume "
                                                             "found, window 2\\^21; the end of the stream is checked by "
                                                             "`qarc test`\n$")))
            << listed.out;
        EXPECT_EQ(listed.out.find(" in 1 volume,"), std::string::npos) << listed.out;
        EXPECT_NE(RunQarc({"list", "--json", "pack.q"}, Path("alone")).out.find("\"volumesMissing\": null"),
                  std::string::npos);
        EXPECT_EQ(RunQarc({"test", "pack.q"}, Path("alone")).exitCode, c.testExit);
    }
}

class QarcVolumePrompt : public QarcVolumes {
protected:
    void SetUp() override {
        if (!OnPosix()) GTEST_SKIP() << "no pseudo-terminal on this system";
        ASSERT_GE(MakeSet("1440"), 3);
        fs::create_directory(Path("disc2"));
        fs::rename(Path("pack.002"), Path("disc2/pack.002"));
    }
    void MoveLaterVolumesToDisc2() {
        for (int n = 3; Exists(VolumeFile(n)); ++n) fs::rename(Path(VolumeFile(n)), Path("disc2/" + VolumeFile(n)));
    }
    RunResult ExtractOnTerminal(const std::function<std::string(const std::string&)>& answer) {
        return RunQarcOnTerminal({"extract", "pack.q", "-d", "out", "--keep-paths"}, Path(""), "or q to give up: ", answer);
    }
};

TEST_F(QarcVolumePrompt, AnsweredWithTheDirectoryOfTheVolume) {
    // Volume 3 is then looked for beside volume 2, and where it is not, beside the first volume
    // before anyone is asked: one answer is enough.
    int asked = 0;
    const RunResult r = ExtractOnTerminal([&](const std::string&) { return ++asked == 1 ? Path("disc2") : Path(""); });
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(r.out.find("volume 3 not found"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("pack.q: volume 2 not found: pack.002"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Insert the disc with pack.002"), std::string::npos) << r.out;
    ExpectAllExtracted("out");
}

TEST_F(QarcVolumePrompt, AnsweredWithEnterAfterTheDiscIsIn) {
    int asked = 0;
    const RunResult r = ExtractOnTerminal([&](const std::string&) {
        // First Enter with nothing changed asks again; then the disc goes in.
        if (++asked == 2) fs::rename(Path("disc2/pack.002"), Path("pack.002"));
        return std::string();
    });
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(asked, 2);
    ExpectAllExtracted("out");
}

TEST_F(QarcVolumePrompt, AnsweredWithTheFilePathThenLaterVolumesFollowIt) {
    // Every volume from 2 on is in disc2: naming volume 2 there makes the stream look there for 3.
    MoveLaterVolumesToDisc2();
    int asked = 0;
    const RunResult r = ExtractOnTerminal([&](const std::string&) {
        ++asked;
        return Path("disc2/pack.002");
    });
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(asked, 1);
    ExpectAllExtracted("out");
}

TEST_F(QarcVolumePrompt, GivingUpFailsNamingTheVolumeAndLeavesNoPartialFile) {
    const RunResult r = ExtractOnTerminal([](const std::string&) { return std::string("q"); });
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("qarc: pack.q: the archive ends early (volume pack.002 missing, or the file is truncated)"),
              std::string::npos)
        << r.out;
    ExpectOnlyWholeFiles("out");
}

TEST_F(QarcVolumePrompt, ProgressIsShownOnATerminal) {
    MoveLaterVolumesToDisc2();
    const RunResult r = ExtractOnTerminal([&](const std::string&) { return Path("disc2/pack.002"); });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(std::regex_search(r.out, std::regex("extracting in\\\\.*\\[[#.]+\\] +[0-9]+%"))) << r.out;
}

}  // namespace
}  // namespace qarc_testing
