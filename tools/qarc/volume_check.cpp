// volume_check.cpp — open without blocking, then ask the descriptor what it is.
#include "tools/qarc/volume_check.h"

#include "tools/qarc/system_io.h"
#include "tools/qarc/volume_names.h"

namespace qarc {
namespace {

constexpr int kMaxVolumes = 65535;

const char* KindOf(sys::Kind kind) {
    switch (kind) {
        case sys::Kind::Directory: return "is a directory, not an archive";
        case sys::Kind::Fifo: return "is a FIFO, not a regular file";
        case sys::Kind::Socket: return "is a socket, not a regular file";
        case sys::Kind::Device: return "is a device, not a regular file";
        default: return "is not a regular file";
    }
}

}  // namespace

bool IsReadableRegularFile(const std::string& path, std::string* reason) {
    // O_NONBLOCK makes a FIFO open at once; a regular file ignores it.
    sys::FileStat st;
    // Windows opens no directory for reading: its kind is asked first there.
    if (sys::Stat(path, &st) && st.kind == sys::Kind::Directory) {
        *reason = KindOf(st.kind);
        return false;
    }
    const int fd = sys::OpenRead(path);
    if (fd < 0) {
        *reason = sys::LastError();
        return false;
    }
    const bool statted = sys::DescriptorStat(fd, &st);
    const std::string error = sys::LastError();
    sys::Close(fd);
    if (!statted) {
        *reason = error;
        return false;
    }
    if (st.kind != sys::Kind::Regular) {
        *reason = KindOf(st.kind);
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
        sys::FileStat st;
        if (!sys::Stat(path, &st)) break;
        if (st.kind != sys::Kind::Regular) {
            *refusedPath = path;
            *reason = KindOf(st.kind);
            return false;
        }
    }
    return true;
}

}  // namespace qarc
