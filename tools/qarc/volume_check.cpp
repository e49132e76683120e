// volume_check.cpp — open without blocking, then ask the descriptor what it is.
#include "tools/qarc/volume_check.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/qarc/volume_names.h"

namespace qarc {
namespace {

constexpr int kMaxVolumes = 65535;

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "is a directory, not an archive";
    if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
    if (S_ISSOCK(mode)) return "is a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
    return "is not a regular file";
}

}  // namespace

bool IsReadableRegularFile(const std::string& path, std::string* reason) {
    // O_NONBLOCK makes a FIFO open at once; a regular file ignores it.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *reason = std::strerror(errno);
        return false;
    }
    struct stat st;
    const bool statted = fstat(fd, &st) == 0;
    const int error = errno;
    close(fd);
    if (!statted) {
        *reason = std::strerror(error);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *reason = KindOf(st.st_mode);
        return false;
    }
    return true;
}

bool CheckVolumes(const std::string& archivePath, std::string* refusedPath, std::string* reason) {
    if (!IsReadableRegularFile(archivePath, reason)) {
        *refusedPath = archivePath;
        return false;
    }
    // stat opens nothing, so a FIFO found here costs no wait either.
    VolumeNames names(archivePath);
    for (names.Next(); names.number() <= kMaxVolumes; names.Next()) {
        const std::string& path = names.path();
        struct stat st;
        if (stat(path.c_str(), &st) != 0) break;
        if (!S_ISREG(st.st_mode)) {
            *refusedPath = path;
            *reason = KindOf(st.st_mode);
            return false;
        }
    }
    return true;
}

}  // namespace qarc
