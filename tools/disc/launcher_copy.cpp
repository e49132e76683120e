// launcher_copy.cpp — the part of the launcher's copy that is the same on every system.
#include "tools/disc/launcher_copy.h"

#include "tools/qarc/system_io.h"

namespace qarc {

bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    const int fd = sys::CreateNew(path);
    if (fd < 0) {
        *error = path + ": " + sys::LastError();
        return false;
    }
    const bool written = sys::WriteAll(fd, bytes.data(), bytes.size()) && sys::Sync(fd);
    if (!written) *error = path + ": " + sys::LastError();
    if (!sys::Close(fd) && written) {
        *error = path + ": " + sys::LastError();
        sys::Remove(path);
        return false;
    }
    if (!written) sys::Remove(path);
    return written;
}

}  // namespace qarc
