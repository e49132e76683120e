// pending_files.h — the output files made beside their final names and not yet committed or
// discarded, found again by their handle. Each system keeps its own record of what a temporary is
// to become; the bookkeeping around it is the same on both.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace platform {

template <class Record>
class PendingFiles {
public:
    void Add(Record record) { records_.push_back(std::move(record)); }
    // Moves the record of file to *taken and forgets it; false when file was not made beside a name.
    template <class Handle>
    bool Take(Handle file, Record* taken) {
        for (size_t i = 0; i < records_.size(); ++i) {
            if (records_[i].file != file) continue;
            *taken = std::move(records_[i]);
            records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
        return false;
    }

private:
    std::vector<Record> records_;
};

}  // namespace platform
