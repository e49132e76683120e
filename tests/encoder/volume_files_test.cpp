// volume_files_test.cpp — writing volume files, and the encoder's progress reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "encoder/archive_encoder.h"
#include "sample_data.h"
#include "tests/support/test_paths.h"

namespace {

using testing_support::Native;
using testing_support::TempDir;

TEST(WriteVolumes, WritesEveryVolumeUnderItsName) {
    TempDir dir;
    std::vector<std::vector<uint8_t>> volumes = {{1, 2, 3}, {2, 0, 4}, {3, 0, 5}};
    std::string error;
    // The first volume takes the given name itself; later ones swap the extension for their
    // 1-based number, so index 1 becomes D.002 and index 2 becomes D.003.
    ASSERT_TRUE(encoder::WriteVolumes(Native(dir / "D.Q"), volumes, &error)) << error;
    EXPECT_EQ(testing_support::ListTree(dir.path()), (std::vector<std::string>{"D.002", "D.003", "D.Q"}));
    EXPECT_EQ(testing_support::ReadFileBytes(dir / "D.003"), volumes[2]);
}

TEST(WriteVolumes, AFailureLeavesNoVolumeBehind) {
    TempDir dir;
    // A directory where volume 3 should go: the first two are written, then removed again.
    std::filesystem::create_directory(Native(dir / "D.003"));
    std::vector<std::vector<uint8_t>> volumes = {{1, 2, 3}, {2, 0, 4}, {3, 0, 5}};
    std::string error;
    EXPECT_FALSE(encoder::WriteVolumes(Native(dir / "D.Q"), volumes, &error));
    EXPECT_NE(error.find("D.003"), std::string::npos) << error;
    // Only the blocking directory remains: D.Q and D.002 are gone, and the cleanup must not remove
    // what it did not write.
    EXPECT_EQ(testing_support::ListTree(dir.path()), (std::vector<std::string>{"D.003"}));

    // Here the parent directory does not exist, so even the first volume has nowhere to go.
    EXPECT_FALSE(encoder::WriteVolumes(Native(dir / "MISSING\\D.Q"), volumes, &error));
}

TEST(EncodeArchive, ReportsProgressUpToTheTotal) {
    // Entry 1 stays empty, so the total is 3000000 + 0 + 10 = 3000010 input bytes, not the size of
    // the encoded stream.
    std::vector<encoder::Entry> entries(3);
    entries[0].data = encoder_test::Text(3000000, 1);
    entries[2].data = encoder_test::Text(10, 2);
    encoder::Options options;
    options.parser = encoder::Parser::Greedy;
    std::vector<std::pair<uint64_t, uint64_t>> reports;
    options.progress = [&](uint64_t done, uint64_t total) { reports.emplace_back(done, total); };
    std::vector<uint8_t> stream;
    std::string error;
    ASSERT_TRUE(encoder::EncodeArchiveStream(entries, options, &stream, &error));
    // Stops the test here when there are too few reports, since back() below needs a non-empty
    // vector.
    ASSERT_GE(reports.size(), 3u);
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].second, 3000010u);
        if (i > 0) {
            // Equal neighbours pass; only a step backwards fails.
            EXPECT_GE(reports[i].first, reports[i - 1].first);
        }
    }
    EXPECT_EQ(reports.back().first, 3000010u);
}

}  // namespace
