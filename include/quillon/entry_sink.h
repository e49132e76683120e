// entry_sink.h — where the decoded bytes of an entry go when the caller, not the reader, owns them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quillon_export.h"

namespace quillon {

// Receives an entry's bytes in order, in runs of at most a window, each run only once. The bytes are
// not yet verified: the entry's checksum is compared after the last run, so a sink that must not keep
// damaged data keeps what it received apart until the call that decoded it returned ARC_OK.
class QUILLON_API EntrySink {
public:
    virtual ~EntrySink() = default;
    // False when the bytes could not be taken: decoding stops and the entry fails with a write error.
    virtual bool Write(const uint8_t* bytes, size_t count) = 0;
};

// Takes everything and keeps nothing: decoding only to verify.
class QUILLON_API DiscardSink final : public EntrySink {
public:
    bool Write(const uint8_t*, size_t) override { return true; }
};

}  // namespace quillon
