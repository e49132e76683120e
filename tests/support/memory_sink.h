// memory_sink.h — an entry's bytes kept in memory, for tests that compare them with what was stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quillon/entry_sink.h"

namespace testing_support {

class MemorySink final : public quillon::EntrySink {
public:
    bool Write(const uint8_t* bytes, size_t count) override {
        data.insert(data.end(), bytes, bytes + count);
        return true;
    }
    std::vector<uint8_t> data;
};

}  // namespace testing_support
