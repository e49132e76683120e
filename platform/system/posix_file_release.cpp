// posix_file_release.cpp — "in use" as Windows means it, found from /proc: a file is held while a
// process has it open, mapped (a loaded library) or is running it. Every process of this user but
// the caller is looked at; those of other users cannot hold a file in the user's private Windows
// directory without its owner having given it to them.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/fault_seam.h"
#include "platform/system.h"

namespace {

struct FileIdentity {
    dev_t device;
    ino_t inode;
    std::string path;  // canonical
};

bool SameFile(const struct stat& info, const FileIdentity& file) {
    return info.st_dev == file.device && info.st_ino == file.inode;
}

bool HoldsAsDescriptor(const std::string& process, const FileIdentity& file) {
    std::string fdDir = process + "/fd";
    DIR* dir = opendir(fdDir.c_str());
    if (dir == nullptr) return false;
    bool held = false;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        struct stat info;
        if (stat((fdDir + "/" + entry->d_name).c_str(), &info) == 0 && SameFile(info, file)) {
            held = true;
            break;
        }
    }
    closedir(dir);
    return held;
}

// maps lines: "start-end perms offset major:minor inode   path". Some file systems (overlays) show
// another device here than stat does, so the path is compared as well.
bool HoldsAsMapping(const std::string& process, const FileIdentity& file) {
    FILE* maps = std::fopen((process + "/maps").c_str(), "r");
    if (maps == nullptr) return false;
    bool held = false;
    char line[4096 + 128];
    while (!held && std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        int pathAt = 0;
        if (std::sscanf(line, "%*s %*s %*s %x:%x %llu %n", &major, &minor, &inode, &pathAt) < 3) continue;
        if (inode == 0) continue;
        std::string path = pathAt > 0 ? std::string(line + pathAt) : std::string();
        while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
        if (inode == static_cast<unsigned long long>(file.inode) &&
            (makedev(major, minor) == file.device || path == file.path))
            held = true;
    }
    std::fclose(maps);
    return held;
}

bool HoldsAsProgram(const std::string& process, const FileIdentity& file) {
    struct stat info;
    return stat((process + "/exe").c_str(), &info) == 0 && SameFile(info, file);
}

// target: what native was when it was looked at.
bool IsInUse(const char* native, const struct stat& target) {
    FileIdentity file{target.st_dev, target.st_ino, std::string()};
    if (char* canonical = realpath(native, nullptr)) {
        file.path = canonical;
        std::free(canonical);
    }
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return false;
    const uid_t user = geteuid();
    const std::string self = std::to_string(getpid());
    bool held = false;
    while (!held) {
        const dirent* entry = readdir(proc);
        if (entry == nullptr) break;
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || self == entry->d_name) continue;
        std::string process = std::string("/proc/") + entry->d_name;
        struct stat owner;
        if (stat(process.c_str(), &owner) != 0 || owner.st_uid != user) continue;
        held = HoldsAsProgram(process, file) || HoldsAsDescriptor(process, file) || HoldsAsMapping(process, file);
    }
    closedir(proc);
    return held;
}

bool IsNativeFileInUse(const char* native) {
    struct stat target;
    return stat(native, &target) == 0 && IsInUse(native, target);
}

bool SameIdentity(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A name beside native that nothing else uses: the file is moved there before it is removed.
std::string PrivateNameBeside(const char* native) {
    static std::atomic<unsigned> counter{0};
    return std::string(native) + ".quillon-removing-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// rename without replacing what has the new name: false when something has it.
bool RenameNoReplace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // A hard link fails when the name is taken; the old name then goes.
    if (link(from, to) != 0) return false;
    if (unlink(from) != 0) {
        unlink(to);
        return false;
    }
    return true;
}

bool ToNative(const char* path, char* native, size_t size) {
    return path != nullptr && platform::ToNativePath(path, native, size);
}

}  // namespace

namespace platform {

bool IsFileInUse(const char* path) {
    char native[4096];
    return ToNative(path, native, sizeof native) && IsNativeFileInUse(native);
}

RemoveOutcome TryRemoveFile(const char* path, const quillon::FileIdentity* expected) {
    char native[4096];
    if (!ToNative(path, native, sizeof native)) return RemoveOutcome::Refused;
    struct stat looked;
    if (lstat(native, &looked) != 0) return errno == ENOENT || errno == ENOTDIR ? RemoveOutcome::Missing : RemoveOutcome::Refused;
    if (expected != nullptr &&
        (static_cast<uint64_t>(looked.st_dev) != expected->device || static_cast<uint64_t>(looked.st_ino) != expected->inode))
        return RemoveOutcome::NotOurs;
    if (S_ISDIR(looked.st_mode)) return RemoveOutcome::Refused;
    // The scan of every process takes a while, during which another file may take the name.
    if (!S_ISLNK(looked.st_mode) && IsInUse(native, looked)) return RemoveOutcome::InUse;
    fault::BeforeRemove(native);
    // So the file is moved to a name of this run's first, and removed only if it is the one that was
    // looked at: a file put there since is moved back, never removed.
    const std::string moved = PrivateNameBeside(native);
    if (!RenameNoReplace(native, moved.c_str())) {
        switch (errno) {
            case ENOENT: return RemoveOutcome::Missing;
            case EBUSY:
            case ETXTBSY: return RemoveOutcome::InUse;
            default: return RemoveOutcome::Refused;
        }
    }
    struct stat found;
    if (lstat(moved.c_str(), &found) != 0 || !SameIdentity(found, looked)) {
        // Back under its name, unless yet another file took the name meanwhile: then it keeps the
        // private one, still not removed.
        RenameNoReplace(moved.c_str(), native);
        return RemoveOutcome::NotOurs;
    }
    if (unlink(moved.c_str()) == 0) return RemoveOutcome::Removed;
    const int why = errno;
    RenameNoReplace(moved.c_str(), native);
    return why == EBUSY || why == ETXTBSY ? RemoveOutcome::InUse : RemoveOutcome::Refused;
}

}  // namespace platform
