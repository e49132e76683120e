// output_safety_test.cpp — what the reader's output may touch: only a verified entry takes its
// name, a link at the name or below the destination is never written through, and a FIFO where a
// volume belongs is refused instead of waited on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "archive/archive_reader.h"
#include "encoder/archive_encoder.h"
#include "fuzz/fuzz_support.h"
#include "platform/output_tree.h"
#include "platform/platform.h"
#include "tests/support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Native;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

const std::vector<uint8_t> kOld = {'o', 'l', 'd', '\n'};
const std::vector<uint8_t> kNew(900, 'n');

// One entry; damaged, a byte in the middle of its compressed data is flipped.
std::vector<std::vector<uint8_t>> OneEntry(const std::string& name, bool damaged) {
    encoder::Entry entry;
    entry.name = name;
    entry.data = kNew;
    std::vector<std::vector<uint8_t>> volumes;
    std::string error;
    EXPECT_TRUE(encoder::EncodeArchive({entry}, encoder::Options{}, &volumes, &error)) << error;
    if (damaged) {
        const size_t streamStart = 8 + 1 + name.size() + 1 + 8;
        volumes[0][streamStart + (volumes[0].size() - 6 - streamStart) / 2] ^= 0x10;
    }
    return volumes;
}

ArchiveStatus ExtractInto(const std::vector<std::vector<uint8_t>>& volumes, const TempDir& dir,
                          const std::string& destination, int32_t keepPath) {
    fuzzing::SilenceMessageBoxes();
    WriteFileBytes(dir / "a.q", volumes[0]);
    CArchiveReader reader;
    EXPECT_EQ(reader.Open((dir / "a.q").c_str()), ARC_OK);
    const ArchiveStatus status = reader.Extract(-1, destination.c_str(), keepPath);
    reader.Close();
    fault::SetMessageBoxSink(nullptr);
    return status;
}

// Everything in the destination, links included and not followed, with a mark for links.
std::vector<std::string> Listing(const std::string& windowsDir) {
    std::vector<std::string> names;
    for (const auto& item : fs::recursive_directory_iterator(Native(windowsDir)))
        names.push_back(item.path().filename().string() + (item.is_symlink() ? "@" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputSafety, AFailedEntryLeavesTheFileThatWasThere) {
    for (bool damaged : {true, false}) {
        SCOPED_TRACE(damaged ? "damaged" : "sound");
        TempDir dir;
        fs::create_directory(Native(dir / "D"));
        WriteFileBytes(dir / "D\\keep.txt", kOld);
        const ArchiveStatus status = ExtractInto(OneEntry("keep.txt", damaged), dir, dir / "D", 0);
        EXPECT_EQ(status != ARC_OK, damaged) << status;
        EXPECT_EQ(ReadFileBytes(dir / "D\\keep.txt"), damaged ? kOld : kNew);
        EXPECT_EQ(Listing(dir / "D"), std::vector<std::string>{"keep.txt"});  // no temporary left
    }
}

#ifndef _WIN32

std::vector<uint8_t> Read(const fs::path& path) { return ReadFileBytes(path.string()); }

TEST(OutputSafety, LinksAreReplacedOrRefusedNeverWrittenThrough) {
    struct Case {
        const char* what;
        const char* storedName;
        int32_t keepPath;
        const char* link;    // made below D, pointing at the victim
        bool victimIsDirectory;
        bool damaged;
        bool extracted;      // whether the entry's file lands in D
    } cases[] = {
        {"a link at the name is replaced", "hello.txt", 0, "hello.txt", false, false, true},
        {"a damaged entry leaves the link alone", "hello.txt", 0, "hello.txt", false, true, false},
        {"a linked directory below the destination is not entered", "SUB\\hello.txt", 1, "SUB", true, false, false},
        {"nor one deeper down", "SUB\\IN\\hello.txt", 1, "SUB", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path root = Native(dir.path()), dest = root / "D", victim = root / "victim";
        fs::create_directory(dest);
        if (c.victimIsDirectory) {
            fs::create_directories(victim / "IN");
            WriteFileBytes((victim / "hello.txt").string(), kOld);
        } else {
            WriteFileBytes(victim.string(), kOld);
        }
        fs::create_symlink(victim, dest / c.link);
        const ArchiveStatus status = ExtractInto(OneEntry(c.storedName, c.damaged), dir, dir / "D", c.keepPath);
        if (!c.damaged) {
            EXPECT_EQ(status, c.extracted ? ARC_OK : ARC_CANNOT_CREATE_FILE);
        }
        // What the link pointed at is as it was, and nothing was made in it.
        if (c.victimIsDirectory) {
            EXPECT_EQ(Read(victim / "hello.txt"), kOld);
            EXPECT_FALSE(fs::exists(victim / "IN" / "hello.txt"));
        } else {
            EXPECT_EQ(Read(victim), kOld);
        }
        if (c.extracted) {
            EXPECT_FALSE(fs::is_symlink(dest / c.link));
            EXPECT_EQ(Read(dest / "hello.txt"), kNew);
        } else {
            EXPECT_TRUE(fs::is_symlink(dest / c.link));
            EXPECT_EQ(Listing(dir / "D"), std::vector<std::string>{std::string(c.link) + "@"});
        }
    }
}

#ifndef _WIN32
// A named temporary swapped for a link while the entry is written: the commit refuses it instead of
// renaming the link over the entry's name, reports no file as created, and touches neither the file
// that had the name nor what the link points at.
TEST(OutputSafety, ATemporarySwappedForALinkIsNeverCommitted) {
    for (const bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "replacing" : "new name");
        TempDir dir;
        fs::create_directory(Native(dir / "out"));
        WriteFileBytes(dir / "victim", kOld);
        if (replace) WriteFileBytes(dir / "out\\name", kOld);
        quillon::OutputTree::Options named;
        named.anonymousTemporaries = false;
        quillon::OutputTree tree(named);
        quillon::OutputFailure failure;
        quillon::Occupant occupant;
        ASSERT_TRUE(tree.Open(Native(dir / "out"), &failure)) << failure.reason;
        ASSERT_TRUE(tree.Prepare("name", &occupant, &failure)) << failure.reason;
        ASSERT_TRUE(tree.Begin(&failure)) << failure.reason;
        ASSERT_TRUE(tree.Sink().Write(kNew.data(), kNew.size()));
        std::string temporary;
        for (const auto& item : fs::directory_iterator(Native(dir / "out")))
            if (item.path().filename() != "name") temporary = item.path().string();
        ASSERT_FALSE(temporary.empty());
        fs::rename(temporary, Native(dir / "moved-away"));
        fs::create_symlink(Native(dir / "victim"), temporary);

        EXPECT_FALSE(tree.Commit(0x2142, 0x6021, replace, &failure));
        EXPECT_EQ(failure.problem, quillon::OutputProblem::InTheWay);
        EXPECT_TRUE(tree.Created().empty());
        EXPECT_EQ(ReadFileBytes(dir / "victim"), kOld);
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(Native(dir / "out/name"))));
        if (replace) EXPECT_EQ(ReadFileBytes(dir / "out\\name"), kOld);
        else EXPECT_FALSE(fs::exists(fs::symlink_status(Native(dir / "out/name"))));
    }
}
#endif

TEST(OutputSafety, TheDestinationItselfMayBeALink) {
    TempDir dir;
    const fs::path root = Native(dir.path());
    fs::create_directory(root / "real");
    fs::create_directory_symlink(root / "real", root / "D");
    EXPECT_EQ(ExtractInto(OneEntry("SUB\\hello.txt", false), dir, dir / "D", 1), ARC_OK);
    EXPECT_EQ(Read(root / "real" / "SUB" / "hello.txt"), kNew);
}

TEST(OutputSafety, AFifoWhereAVolumeBelongsIsRefusedAtOnce) {
    // The archive itself, and a continuation volume (the first volume cut short of its data).
    struct Case {
        const char* what;
        bool fifoIsFirst;
    } cases[] = {{"first volume", true}, {"continuation volume", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path root = Native(dir.path());
        std::vector<std::vector<uint8_t>> volumes = OneEntry("hello.txt", false);
        if (!c.fifoIsFirst) {
            volumes[0].resize(volumes[0].size() / 2);
            WriteFileBytes(dir / "a.q", volumes[0]);
        }
        ASSERT_EQ(mkfifo((root / (c.fifoIsFirst ? "a.q" : "a.002")).c_str(), 0600), 0);
        fuzzing::SilenceMessageBoxes();
        CArchiveReader reader;
        ArchiveStatus status = reader.Open((dir / "a.q").c_str());
        if (status == ARC_OK) status = reader.Extract(-1, (dir / "D").c_str(), 0);
        reader.Close();
        fault::SetMessageBoxSink(nullptr);
        EXPECT_EQ(status, ARC_CANNOT_OPEN_VOLUME);
    }
}

#endif

}  // namespace
