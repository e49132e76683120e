// stream_check.h — what the encoder's stream tests do alike: entries named in order, a stream
// encoded (a refusal is a test failure), and a stream read back by the reader entry by entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "encoder/archive_encoder.h"

namespace encoder_test {

// One entry per content, named prefix0, prefix1, ...
std::vector<encoder::Entry> NamedEntries(const std::vector<std::vector<uint8_t>>& contents, const std::string& prefix);

// The archive stream of entries; a test failure when the encoder refuses.
std::vector<uint8_t> Encode(const std::vector<encoder::Entry>& entries, const encoder::Options& options);

// Writes stream as a one-volume archive into a folder of its own and has the reader extract every
// entry, each to hold the entry's data. Stops at the first fatal failure: call it inside
// ASSERT_NO_FATAL_FAILURE.
void ExpectReadsBack(const std::vector<encoder::Entry>& entries, const std::vector<uint8_t>& stream);

}  // namespace encoder_test
