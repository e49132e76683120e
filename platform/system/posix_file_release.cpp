// posix_file_release.cpp — "in use" as Windows means it, found from /proc: a file is held while a
// process has it open, mapped (a loaded library) or is running it. Every process of this user but
// the caller is looked at; those of other users cannot hold a file in the user's private Windows
// directory without its owner having given it to them.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

bool IsNativeFileInUse(const char* native) {
    struct stat target;
    if (stat(native, &target) != 0) return false;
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
    struct stat info;
    if (lstat(native, &info) != 0) return errno == ENOENT || errno == ENOTDIR ? RemoveOutcome::Missing : RemoveOutcome::Refused;
    if (expected != nullptr &&
        (static_cast<uint64_t>(info.st_dev) != expected->device || static_cast<uint64_t>(info.st_ino) != expected->inode))
        return RemoveOutcome::NotOurs;
    if (S_ISDIR(info.st_mode)) return RemoveOutcome::Refused;
    if (!S_ISLNK(info.st_mode) && IsNativeFileInUse(native)) return RemoveOutcome::InUse;
    if (unlink(native) == 0) return RemoveOutcome::Removed;
    switch (errno) {
        case ENOENT: return RemoveOutcome::Missing;
        case EBUSY:
        case ETXTBSY: return RemoveOutcome::InUse;
        default: return RemoveOutcome::Refused;
    }
}

}  // namespace platform
