// codec_commands.h — the single jobs the benchmark starts as child processes: encode one file into an
// archive, decode an archive, and time the two decoding loops against each other in one process.
#pragma once

#include <string>

namespace bench {

enum class Parser { Greedy, Lazy, Optimal };

// Encodes file into a one-entry archive (window 2^windowBits). Prints "<input> <output> <seconds>".
int EncodeCommand(const std::string& archive, const std::string& file, int windowBits, Parser parser);

// Decodes every entry of archive. With destDir empty nothing is written (the entries are decoded and
// checked as skipped ones are); otherwise each entry becomes a file in destDir. reference: run the
// straightforward loop. Exit status 0 only when every entry decoded with a good checksum.
int DecodeCommand(const std::string& archive, const std::string& destDir, bool reference);

// Decodes archive without output, rounds times with each loop in turn; prints the medians.
int CompareCommand(const std::string& archive, int rounds);

}  // namespace bench
