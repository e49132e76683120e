// created_file.h — the record of a file the reader created, so that a caller knows exactly which
// files an extraction wrote: by identity, not by a name that may lead elsewhere by the time it is used.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quillon {

// Device and inode on POSIX; volume serial number and file index on Windows.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// The created file, open for reading: a descriptor (POSIX) or a handle that lets nobody write, rename
// or delete the file while it lives (Windows). Closed when the last copy of the pointer goes.
class HeldFile {
public:
    explicit HeldFile(intptr_t native) : native_(native) {}
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    intptr_t native() const { return native_; }

private:
    intptr_t native_;
};

struct CreatedFile {
    std::string relative;  // below the destination, "/" between directories, as the system spells it
    FileIdentity identity;
    std::shared_ptr<HeldFile> held;  // only when the writer was asked to hold what it creates
};

}  // namespace quillon
