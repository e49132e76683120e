// Salvage through the C interface: an entry whose set is missing its second volume still gives the
// bytes its first volume holds to the caller's write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "encoder/archive_encoder.h"
#include "quillon.h"
#include "tests/support/test_paths.h"
#include "tests/support/volume_cutter.h"

using namespace testing_support;

namespace {

std::vector<uint8_t> Text(size_t size) {
    std::vector<uint8_t> out(size);
    uint32_t x = 7;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = uint8_t(i % 61 < 40 ? 'a' + (i / 5) % 13 : 'A' + (x >> 24) % 26);
    }
    return out;
}

int Append(void* context, const void* bytes, size_t count) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
    return 1;
}

struct SalvageSet {
    TempDir dir;
    std::string first;
    std::vector<uint8_t> data;  // the damaged entry's
};

// SOUND.TXT, then BIG.TXT (at the default window, larger than volume 1 holds), its volume 2 removed.
void MakeSet(SalvageSet* set) {
    set->data = Text(500000);
    std::vector<encoder::Entry> entries(2);
    entries[0].name = "SOUND.TXT";
    entries[0].data = Text(3000);
    entries[1].name = "BIG.TXT";
    entries[1].data = set->data;
    encoder::Options options;
    options.parser = encoder::Parser::Greedy;
    std::vector<uint8_t> stream;
    std::string error;
    ASSERT_TRUE(encoder::EncodeArchiveStream(entries, options, &stream, &error)) << error;
    set->first = WriteVolumes(set->dir.path(), "s.q", stream, {stream.size() / 2});
    ASSERT_EQ(std::remove(Native(VolumeName(set->first, 2)).c_str()), 0);
}

TEST(CSalvage, ReadKeepsWhatTheFirstVolumeHolds) {
    SalvageSet set;
    MakeSet(&set);
    const std::string path = Native(set.first);
    std::vector<uint8_t> readWithout, readWith;
    for (const int salvage : {0, 1}) {
        quillon_reader* reader = quillon_reader_new();
        ASSERT_EQ(quillon_set_salvage(reader, salvage), QUILLON_OK);
        ASSERT_EQ(quillon_open(reader, path.c_str()), QUILLON_OK);
        std::vector<uint8_t>& got = salvage ? readWith : readWithout;
        EXPECT_EQ(quillon_read_entry(reader, 1, Append, &got), QUILLON_ENDS_EARLY);
        quillon_reader_free(reader);
    }
    // Volume 1 holds about half of the stream: more than a third of the entry, all of it its own.
    EXPECT_LT(readWithout.size(), set.data.size() / 3);
    ASSERT_GT(readWith.size(), set.data.size() / 3);
    ASSERT_LT(readWith.size(), set.data.size());
    EXPECT_TRUE(std::equal(readWith.begin(), readWith.end(), set.data.begin()));
}

}  // namespace
