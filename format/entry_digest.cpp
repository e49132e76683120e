// entry_digest.cpp — the "sha256=" field of the extra string.
#include "format/entry_digest.h"

#include "format/sha256.h"

namespace quillon {
namespace {

// Writes an entry's SHA-256 digest as a field of the extra string and finds it there again. The
// vector form hashes the data and hands the 32 bytes to the array form, which joins key and hex.
// StoredDigestOf goes through the fields in order and folds the hex to lower case, so its result
// compares directly with what HexOf writes.
constexpr const char* kSha256Key = "sha256";

}  // namespace

std::string DigestExtraOf(const std::vector<uint8_t>& data) {
    Sha256 sha;
    sha.Update(data.data(), data.size());
    return DigestExtraOf(sha.Finish());
}

std::string DigestExtraOf(const std::array<uint8_t, 32>& sha256) {
    return std::string(kSha256Key) + "=" + HexOf(sha256.data(), sha256.size());
}

StoredDigest StoredDigestOf(const std::string& extra) {
    size_t start = 0;
    while (start <= extra.size()) {
        size_t end = extra.find(';', start);
        if (end == std::string::npos) end = extra.size();
        const std::string field = extra.substr(start, end - start);
        const size_t equals = field.find('=');
        if (equals != std::string::npos && field.compare(0, equals, kSha256Key) == 0) {
            std::string hex = field.substr(equals + 1);
            bool valid = hex.size() == 64;
            for (char& c : hex) {
                if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
                valid = valid && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
            }
            // A field with the right key but a malformed value is passed over, so a later
            // well-formed one still counts.
            if (valid) return {kSha256Key, hex};
        }
        start = end + 1;
    }
    return {};
}

}  // namespace quillon
