// entry_sha256.cpp — the digest an entry's extra string carries, for callers that show or compare
// it (bindings, listings) without knowing how the extra string is laid out.
#include <string>

#include "format/entry_digest.h"
#include "quillon.h"

int quillon_entry_sha256(const quillon_reader* reader, int32_t index, unsigned char* sha256, int* present) {
    if (sha256 == nullptr || present == nullptr) return QUILLON_INVALID_ARGUMENT;
    *present = 0;
    quillon_entry_info info;
    const int status = quillon_entry(reader, index, &info);
    if (status != QUILLON_OK) return status;
    const quillon::StoredDigest digest = quillon::StoredDigestOf(std::string(info.extra, info.extra_length));
    if (!digest.present()) return QUILLON_OK;
    for (size_t i = 0; i < 32; ++i) {
        auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
        sha256[i] = static_cast<unsigned char>(nibble(digest.hex[2 * i]) << 4 | nibble(digest.hex[2 * i + 1]));
    }
    *present = 1;
    return QUILLON_OK;
}
