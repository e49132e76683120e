// quillon_extract with QUILLON_SALVAGE: an entry that fails for damage leaves its decoded bytes as
// NAME.damaged beside its name (never under the name itself), an earlier NAME.damaged is replaced
// only with QUILLON_OVERWRITE, and the hooks hear of each salvage.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "encoder/archive_encoder.h"
#include "quillon.h"
#include "tests/support/test_paths.h"

using namespace testing_support;

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

struct Heard {
    std::vector<int> done;            // each entry's status, in order
    std::vector<int> salvaged;        // the salvage hook's statuses
    std::vector<std::string> places;  // and its paths
};

void OnDone(void* context, int32_t, int status) { static_cast<Heard*>(context)->done.push_back(status); }

void OnSalvaged(void* context, int32_t entry, const char* path, int status, const char*) {
    Heard& heard = *static_cast<Heard*>(context);
    EXPECT_EQ(entry, 1);
    heard.salvaged.push_back(status);
    heard.places.push_back(path);
}

// A.TXT, then B.TXT whose stored digest is not its bytes' (damage the checksum missed: the bytes
// decoded are exactly the entry's), then C.TXT.
std::string MakeArchive(const TempDir& dir) {
    std::vector<encoder::Entry> entries(3);
    entries[0].name = "A.TXT";
    entries[0].data = Bytes("first");
    entries[1].name = "B.TXT";
    entries[1].data = Bytes("the damaged one");
    entries[1].extra = "sha256=" + std::string(64, '0');
    entries[2].name = "C.TXT";
    entries[2].data = Bytes("third");
    std::vector<std::vector<uint8_t>> volumes;
    std::string error;
    EXPECT_TRUE(encoder::EncodeArchive(entries, encoder::Options(), &volumes, &error)) << error;
    WriteFileBytes(dir / "s.q", volumes.at(0));
    return Native(dir / "s.q");
}

TEST(CExtractSalvage, DamagedEntriesLeaveTheirBytesBesideTheirNameAsAsked) {
    const struct {
        const char* label;
        unsigned flags;
        const char* before;  // B.TXT.damaged before the run, or null
        std::vector<int> salvaged;
        const char* after;   // B.TXT.damaged after it, or null
    } cases[] = {
        {"salvage", QUILLON_SALVAGE, nullptr, {QUILLON_OK}, "the damaged one"},
        {"no salvage asked", 0, nullptr, {}, nullptr},
        {"an earlier salvage kept", QUILLON_SALVAGE, "older", {QUILLON_FILE_IN_THE_WAY}, "older"},
        {"an earlier salvage replaced", QUILLON_SALVAGE | QUILLON_OVERWRITE, "older", {QUILLON_OK}, "the damaged one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string archive = MakeArchive(dir);
        const std::string out = dir / "out";
        std::filesystem::create_directories(Native(out));
        if (c.before != nullptr) WriteFileBytes(out + "\\B.TXT.damaged", Bytes(c.before));
        quillon_reader* reader = quillon_reader_new();
        Heard heard;
        quillon_extract_hooks hooks{};
        hooks.context = &heard;
        hooks.done = OnDone;
        hooks.salvaged = OnSalvaged;
        ASSERT_EQ(quillon_set_extract_hooks(reader, &hooks), QUILLON_OK);
        ASSERT_EQ(quillon_open(reader, archive.c_str()), QUILLON_OK);
        EXPECT_EQ(quillon_extract(reader, -1, Native(out).c_str(), c.flags | QUILLON_GO_ON), QUILLON_DIGEST_MISMATCH);
        quillon_reader_free(reader);

        EXPECT_EQ(heard.done, (std::vector<int>{QUILLON_OK, QUILLON_DIGEST_MISMATCH, QUILLON_OK}));
        EXPECT_EQ(heard.salvaged, c.salvaged);
        for (const std::string& place : heard.places)
            EXPECT_EQ(place.substr(place.size() - std::string("B.TXT.damaged").size()), "B.TXT.damaged") << place;
        EXPECT_FALSE(FileExists(out + "\\B.TXT"));
        EXPECT_EQ(ReadFileBytes(out + "\\A.TXT"), Bytes("first"));
        EXPECT_EQ(ReadFileBytes(out + "\\C.TXT"), Bytes("third"));
        if (c.after == nullptr) {
            EXPECT_FALSE(FileExists(out + "\\B.TXT.damaged"));
        } else {
            EXPECT_EQ(ReadFileBytes(out + "\\B.TXT.damaged"), Bytes(c.after));
        }
    }
}

}  // namespace
