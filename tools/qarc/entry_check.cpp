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
namespace {

bool NamesAFile(const char* part) {
    if (part == nullptr || *part == '\0') return false;
    const char last = part[std::char_traits<char>::length(part) - 1];
    return last != '\\' && last != '/';
}

}  // namespace

std::string UnsafeNameReason(const std::string& storedName) {
    const char* withPath = quillon::ExtractedPart(storedName.c_str(), true);
    const char* withoutPath = quillon::ExtractedPart(storedName.c_str(), false);
    if (withPath == nullptr && withoutPath == nullptr) return "the stored name would leave the destination";
    if (withPath == nullptr) return "the stored name would leave the destination when extracted with its path";
    if (withoutPath == nullptr) return "the stored name would leave the destination when extracted without its path";
    if (!NamesAFile(withPath) || !NamesAFile(withoutPath)) return "the stored name names no file";
    return std::string();
}

bool StdoutSink::Write(const uint8_t* bytes, size_t count) {
    if (std::fwrite(bytes, 1, count, stdout) == count && std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    // The reader of the output went away: stop as SIGPIPE would, without a word.
    if (OutputReaderWentAway()) RequestStop(SIGPIPE);
    return false;
}

bool FileMatchesDigest(const std::string& path, const StoredDigest& stored) {
    if (!stored.present()) return true;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    Sha256 sha;
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        sha.Update(reinterpret_cast<const uint8_t*>(buffer.data()), static_cast<size_t>(in.gcount()));
    }
    const std::array<uint8_t, 32> digest = sha.Finish();
    return HexOf(digest.data(), digest.size()) == stored.hex;
}

}  // namespace qarc
