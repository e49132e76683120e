// volume_safety_test.cpp — what a writer to files leaves on disk: the old set of the name untouched
// by a writer that fails, is freed, is cancelled, meets a file or a link at a volume's name or a full
// disk, and nothing outside the folder; a finished writer replaces the old set and only its own
// stale volumes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

#include "quillon/writer.h"
#include "quillon_writer.h"
#include "tests/support/test_paths.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kTime = 1000000000;

std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& b : bytes) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    return bytes;
}

// Everything in a folder: each file's bytes, each link's target, each directory's name.
std::map<std::string, std::string> Snapshot(const std::string& windowsDir) {
    std::map<std::string, std::string> found;
    for (const fs::directory_entry& item : fs::directory_iterator(Native(windowsDir))) {
        const std::string name = item.path().filename().string();
        if (item.is_symlink()) {
            found[name] = "link to " + fs::read_symlink(item.path()).string();
        } else if (item.is_directory()) {
            found[name] = "directory";
        } else {
            const std::vector<uint8_t> bytes = ReadFileBytes(windowsDir + "\\" + name);
            found[name] = std::string(bytes.begin(), bytes.end());
        }
    }
    return found;
}

struct Job {
    uint64_t volumeSize = 5000;
    size_t size = 14000;      // incompressible bytes: about three volumes of 5000
    uint32_t seed = 1;
    int64_t replace = 1;
    bool wrongDigest = false;
    bool freeUnfinished = false;
    bool cancel = false;
};

// Writes one entry of run.size noise bytes to first; the status of the last call made.
int Write(const std::string& first, const Job& run) {
    const std::vector<uint8_t> data = Noise(run.size, run.seed);
    quillon::Writer writer;
    EXPECT_EQ(writer.SetOption(QUILLON_WRITER_VOLUME_SIZE, static_cast<int64_t>(run.volumeSize)), QUILLON_OK);
    EXPECT_EQ(writer.SetOption(QUILLON_WRITER_PARSER, QUILLON_PARSER_GREEDY), QUILLON_OK);
    EXPECT_EQ(writer.SetOption(QUILLON_WRITER_REPLACE, run.replace), QUILLON_OK);
    EXPECT_EQ(writer.ToPath(Native(first)), QUILLON_OK);
    if (run.cancel) writer.SetProgress([](uint64_t, uint64_t) { return false; });
    if (run.wrongDigest) {
        const uint8_t digest[32] = {1};
        EXPECT_EQ(writer.AddEntrySha256("data.bin", data.size(), digest, kTime), QUILLON_OK);
    } else {
        EXPECT_EQ(writer.AddEntry("data.bin", data.size(), kTime), QUILLON_OK);
    }
    int status = writer.Write(data.data(), run.freeUnfinished ? data.size() / 2 : data.size());
    if (status != QUILLON_OK || run.freeUnfinished) return status;
    return writer.Finish();
}

TEST(VolumeSafety, AWriterThatDoesNotFinishLeavesTheOldSetAsItWas) {
    struct Case {
        const char* what;
        Job run;
        const char* inTheWay;  // a directory or a file made at this name first, or null
        int status;            // of the last call
    };
    Job freed, digest, cancelled, directory, refuse, foreign;
    freed.freeUnfinished = true;
    digest.wrongDigest = true;
    cancelled.cancel = true;
    directory.seed = refuse.seed = foreign.seed = 2;
    directory.size = foreign.size = 19000;  // four volumes: the old set has three
    refuse.replace = 0;
    const Case cases[] = {
        {"freed unfinished", freed, nullptr, QUILLON_OK},
        {"digest mismatch", digest, nullptr, QUILLON_DIGEST_MISMATCH},
        {"cancelled by the progress callback", cancelled, nullptr, QUILLON_CANCELLED},
        {"a directory at volume 4's name", directory, "c.004/", QUILLON_FILE_IN_THE_WAY},
        {"another file at volume 4's name", foreign, "c.004", QUILLON_FILE_IN_THE_WAY},
        {"replacing refused", refuse, nullptr, QUILLON_FILE_IN_THE_WAY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_EQ(Write(dir / "c.q", Job()), QUILLON_OK);
        if (c.inTheWay != nullptr) {
            const std::string name = c.inTheWay;
            if (name.back() == '/')
                fs::create_directory(Native(dir / name.substr(0, name.size() - 1)));
            else
                WriteFileBytes(dir / name, {4, 0, 'x'});  // begins as volume 4 would, yet no set's
        }
        const std::map<std::string, std::string> before = Snapshot(dir.path());
        ASSERT_EQ(before.count("c.003"), 1u);
        EXPECT_EQ(Write(dir / "c.q", c.run), c.status);
        EXPECT_EQ(Snapshot(dir.path()), before);
    }
}

TEST(VolumeSafety, AFinishedWriterReplacesTheOldSetAndOnlyItsOwnStaleVolumes) {
    TempDir dir;
    Job longer;
    longer.size = 19000;  // four volumes
    ASSERT_EQ(Write(dir / "c.q", longer), QUILLON_OK);
    WriteFileBytes(dir / "c.005", {5, 0, 'x'});  // numbered as volume 5, but the old stream ends before it
    Job shorter;
    shorter.size = 6000;  // two volumes
    shorter.seed = 3;
    ASSERT_EQ(Write(dir / "c.q", shorter), QUILLON_OK);
    const std::map<std::string, std::string> after = Snapshot(dir.path());
    std::vector<std::string> names;
    for (const auto& item : after) names.push_back(item.first);
    EXPECT_EQ(names, (std::vector<std::string>{"c.002", "c.005", "c.q"}));
    EXPECT_EQ(after.at("c.005"), std::string("\x05\x00x", 3));
}

#ifndef _WIN32
// A link at a volume's name is replaced itself: the file it points to is never written, truncated
// or removed, and nothing appears outside the folder.
TEST(VolumeSafety, ALinkAtAVolumeNameIsNeverFollowed) {
    struct Case {
        const char* link;
        int status;
    };
    // The first volume's name is the archive's to replace; a later one is not the old set's.
    for (const Case& c : {Case{"c.q", QUILLON_OK}, Case{"c.002", QUILLON_FILE_IN_THE_WAY}}) {
        SCOPED_TRACE(c.link);
        TempDir outside, dir;
        WriteFileBytes(outside / "victim", {'k', 'e', 'e', 'p'});
        fs::create_symlink(Native(outside / "victim"), Native(dir / c.link));
        const std::map<std::string, std::string> before = Snapshot(dir.path());
        EXPECT_EQ(Write(dir / "c.q", Job()), c.status);
        EXPECT_EQ(ReadFileBytes(outside / "victim"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
        EXPECT_EQ(Snapshot(outside.path()).size(), 1u);
        const std::map<std::string, std::string> after = Snapshot(dir.path());
        if (c.status == QUILLON_OK) {
            EXPECT_FALSE(fs::is_symlink(Native(dir / "c.q")));
            EXPECT_EQ(after.size(), 3u);  // c.q, c.002, c.003, the link gone with its name
        } else {
            EXPECT_EQ(after, before);
        }
    }
}

// A full disk fails the write (or the sync) before any name is taken: the old set stays whole.
TEST(VolumeSafety, AFullDiskLeavesTheOldSet) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    TempDir dir;
    const std::string mountPoint = Native(dir.path());
    if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=256k") != 0) GTEST_SKIP() << "tmpfs not mountable here";
    struct Unmount {
        std::string point;
        ~Unmount() { umount(point.c_str()); }
    } unmount{mountPoint};
    ASSERT_EQ(Write(dir / "c.q", Job()), QUILLON_OK);
    const std::map<std::string, std::string> before = Snapshot(dir.path());
    Job big;
    big.size = 400000;
    big.volumeSize = 100000;
    EXPECT_EQ(Write(dir / "c.q", big), QUILLON_NO_SPACE);
    EXPECT_EQ(Snapshot(dir.path()), before);
}
#endif

}  // namespace
