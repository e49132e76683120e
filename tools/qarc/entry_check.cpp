// entry_check.cpp — name safety, digest checks and the standard-output sink.
#include "tools/qarc/entry_check.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <vector>

#include "quillon/names.h"
#include "tools/qarc/file_system.h"
#include "tools/qarc/interrupt.h"

namespace qarc {
// A null reason becomes an empty string, so callers test for empty text.
std::string UnsafeNameReason(const std::string& storedName) {
    const char* reason = quillon::UnextractableReason(storedName.c_str());
    return reason != nullptr ? reason : std::string();
}

// Flushing after each write makes a failed output show up in this call rather than later.
bool StdoutSink::Write(const uint8_t* bytes, size_t count) {
    if (std::fwrite(bytes, 1, count, stdout) == count && std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    // The reader of the output went away: stop as SIGPIPE would, without a word.
    if (OutputReaderWentAway()) RequestStop(SIGPIPE);
    return false;
}

// An entry without a digest counts as a match, while a file that cannot be opened does not.
bool FileMatchesDigest(const std::string& path, const StoredDigest& stored) {
    if (!stored.present()) return true;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    Sha256 sha;
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read is usually short, so only gcount bytes are hashed.
        sha.Update(reinterpret_cast<const uint8_t*>(buffer.data()), static_cast<size_t>(in.gcount()));
    }
    const std::array<uint8_t, 32> digest = sha.Finish();
    // Compared as text, so the stored digest must use the same letter case as HexOf.
    return HexOf(digest.data(), digest.size()) == stored.hex;
}

}  // namespace qarc
