// sample_data.h — deterministic test contents for the encoder's round trips.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace encoder_test {

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed);
// Words from a small vocabulary with punctuation: compressible like prose.
std::vector<uint8_t> Text(size_t size, uint32_t seed);
// Runs of one byte of varied lengths (offset-1 matches, the longest match kind).
std::vector<uint8_t> Runs(size_t size, uint32_t seed);
// A distribution that keeps shifting between a few bytes of every quarter and match kinds, so every
// model goes through many rescales and rebuilds.
std::vector<uint8_t> Skewed(size_t size, uint32_t seed);
std::vector<uint8_t> Bytes(const std::string& text);

}  // namespace encoder_test
