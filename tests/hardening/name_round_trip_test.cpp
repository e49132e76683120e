// name_round_trip_test.cpp — a stored name holding a character that the OEM code page lacks: the
// output path is parsed in OEM and translated back, so such a name cannot be created as asked. Its
// entry must then fail cleanly, and a damaged one must not leave a file under the altered name.
#include <gtest/gtest.h>

#include "archive/archive_reader.h"
#include "encoder/archive_encoder.h"
#include "fuzz/fuzz_support.h"
#include "platform/platform.h"
#include "tests/hardening/hardening_support.h"

namespace {

TEST(NameRoundTrip, UnmappableCharacterLeavesNothingBehind) {
    encoder::Entry entry;
    entry.name = "A\x80.TXT";  // the euro sign of code page 1252, which code page 850 lacks
    entry.data = std::vector<uint8_t>(300, 'q');
    std::vector<std::vector<uint8_t>> volumes;
    std::string error;
    ASSERT_TRUE(encoder::EncodeArchive({entry}, encoder::Options{}, &volumes, &error)) << error;
    std::vector<std::vector<uint8_t>> damaged = volumes;
    // Into the compressed data, behind the header and the 24-byte directory record, before the tail
    // that holds the last bits of the code window and the padding.
    const size_t streamStart = 8 + 1 + entry.name.size() + 1 + 8;
    damaged[0][streamStart + (damaged[0].size() - 6 - streamStart) / 2] ^= 0x10;

    fuzzing::SilenceMessageBoxes();
    for (const auto* archive : {&volumes, &damaged}) {
        hardening::Sandbox sandbox(*archive);
        CArchiveReader reader;
        ASSERT_EQ(reader.Open(sandbox.ArchivePath().c_str()), ARC_OK);
        const ArchiveStatus status = reader.Extract(-1, sandbox.Destination().c_str(), 0);
        reader.Close();
        hardening::Landing landing(0);
        if (status == ARC_OK) landing.Extracted(entry.name.c_str(), entry.data);
        EXPECT_EQ(landing.Mismatch(sandbox), "") << "status " << status;
        if (archive == &damaged) {
            EXPECT_NE(status, ARC_OK);
        }
    }
    fault::SetMessageBoxSink(nullptr);
}

}  // namespace
