// stream_check.cpp — the encoder tests' shared encode and read-back steps.
#include "stream_check.h"

#include <gtest/gtest.h>

#include "archive/archive_reader.h"
#include "tests/support/test_paths.h"

namespace encoder_test {

// Carries test contents through a full round trip: buffers become numbered entries, the entries
// become one archive stream, and the stream is written to a temporary folder, opened and extracted
// by index. The order of the entries must stay the same throughout, since the read-back pairs
// index i with entries[i].
std::vector<encoder::Entry> NamedEntries(const std::vector<std::vector<uint8_t>>& contents, const std::string& prefix) {
    std::vector<encoder::Entry> entries;
    for (size_t i = 0; i < contents.size(); ++i) {
        encoder::Entry entry;
        entry.name = prefix + std::to_string(i);
        entry.data = contents[i];
        entries.push_back(entry);
    }
    return entries;
}

std::vector<uint8_t> Encode(const std::vector<encoder::Entry>& entries, const encoder::Options& options) {
    std::vector<uint8_t> stream;
    std::string error;
    // ASSERT cannot be used in a function that returns a value, so after a refusal the caller
    // still gets whatever stream holds.
    EXPECT_TRUE(encoder::EncodeArchiveStream(entries, options, &stream, &error)) << error;
    return stream;
}

void ExpectReadsBack(const std::vector<encoder::Entry>& entries, const std::vector<uint8_t>& stream) {
    testing_support::TempDir dir;
    std::string error;
    ASSERT_TRUE(encoder::WriteVolumes(testing_support::Native(dir / "T.Q"), {stream}, &error)) << error;
    CArchiveReader reader;
    ASSERT_EQ(reader.Open((dir / "T.Q").c_str()), ARC_OK);
    for (size_t i = 0; i < entries.size(); ++i) {
        ASSERT_EQ(reader.Extract(int32_t(i), dir.path().c_str(), 0), ARC_OK) << i;
        // A wrong content is recorded and the loop goes on, while a failed extraction leaves the
        // function.
        EXPECT_TRUE(testing_support::ReadFileBytes(dir / entries[i].name) == entries[i].data) << i;
    }
    reader.Close();
}

}  // namespace encoder_test
