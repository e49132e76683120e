// checking_sink.h — a sink that checks an entry against the digest its extra string carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "format/entry_digest.h"
#include "format/sha256.h"
#include "quillon/entry_sink.h"

namespace quillon {

// Passes the bytes on to an inner sink (null: keeps nothing) and digests them on the way when the
// entry's extra string carries a digest.
class CheckingSink final : public EntrySink {
public:
    CheckingSink(const std::string& extra, EntrySink* inner);
    bool Write(const uint8_t* bytes, size_t count) override;
    bool hasDigest() const { return stored_.present(); }
    const std::string& algorithm() const { return stored_.algorithm; }
    // After the last Write: whether the bytes match the stored digest (true when there is none).
    bool DigestMatches();

private:
    StoredDigest stored_;
    Sha256 sha_;
    EntrySink* inner_;
};

}  // namespace quillon
