// posix_windows_dir.cpp — GetWindowsDirectoryA away from Windows: a private directory of this user.
// Whatever the launcher unpacks there is later started as a program, so the directory must be one
// that nobody else can write to, swap or reach through a link. It is opened once, by a walk from
// the root that enters each directory by descriptor without following links and judges each one
// on the way; the path handed out names that descriptor (/proc/self/fd/N), so everything the
// launcher does later lands in the directory that was checked, whatever happens to its name.
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>
#include <pwd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system.h"

namespace {

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string DefaultDirectory() {
    std::string base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); IsAbsolute(data)) {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        if (!IsAbsolute(home)) {
            const passwd* entry = getpwuid(geteuid());
            home = entry != nullptr ? entry->pw_dir : nullptr;
        }
        if (!IsAbsolute(home)) return std::string();
        base = std::string(home) + "/.local/share";
    }
    return base + "/quillon/windows";
}

bool OwnedByUsOrRoot(const struct stat& info) { return info.st_uid == geteuid() || info.st_uid == 0; }
bool OwnerOnly(const struct stat& info) { return info.st_uid == geteuid() && (info.st_mode & 077) == 0; }

// Opens path by descriptor from the root, never through a link. Every directory from the root down
// must be owned by root or this user and writable by nobody else, or be sticky like /tmp (whose
// entries others cannot rename or remove) provided the directory itself is this user's with mode
// 0700; an ancestor that is this user's alone vouches for everything above it, since nothing can
// be swapped in below it. The directory itself must be this user's and open to nobody else. A missing
// directory is made (mode 0700) in the one the walk holds, and only once everything above it passed:
// nothing is made through a link, nor below a directory that others could swap.
int OpenPrivateDirectory(const std::string& path, std::string* problem) {
    int directory = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) {
        *problem = std::string("cannot open /: ") + std::strerror(errno);
        return -1;
    }
    std::string reached = "";
    std::string doubt;  // the first ancestor not yet vouched for, and why
    bool crossedSticky = false;
    struct stat info;
    auto judge = [&](const struct stat& ancestor, const std::string& name) {
        if (OwnerOnly(ancestor)) {
            doubt.clear();
            crossedSticky = false;
        } else if (!OwnedByUsOrRoot(ancestor)) {
            if (doubt.empty()) doubt = name + " belongs to another user";
        } else if ((ancestor.st_mode & 022) != 0) {
            if (ancestor.st_mode & S_ISVTX)
                crossedSticky = true;
            else if (doubt.empty())
                doubt = name + " is writable by others";
        }
    };
    if (fstat(directory, &info) == 0) judge(info, "/");
    for (size_t start = 1; start < path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string name = path.substr(start, end - start);
        start = end + 1;
        if (name.empty()) continue;
        reached += "/" + name;
        int below = openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (below < 0 && errno == ENOENT && doubt.empty()) {
            if (mkdirat(directory, name.c_str(), 0700) == 0 || errno == EEXIST)
                below = openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            else
                below = -1;
        } else if (below < 0 && errno == ENOENT) {
            *problem = doubt + " (" + reached + " is not made below it)";
            close(directory);
            return -1;
        }
        const int error = errno;
        close(directory);
        if (below < 0) {
            *problem = reached + (error == ELOOP || error == ENOTDIR ? ": not a directory (a link or a file)"
                                                                        : std::string(": ") + std::strerror(error));
            return -1;
        }
        directory = below;
        if (fstat(directory, &info) != 0) break;
        if (start < path.size()) judge(info, reached);
    }
    if (fstat(directory, &info) != 0 || info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
        *problem = reached + ": not a directory of this user's alone (mode 0700)";
    } else if (!doubt.empty()) {
        *problem = doubt;
    } else if (crossedSticky && (info.st_mode & 0777) != 0700) {
        *problem = reached + ": below a shared sticky directory it must have mode 0700";
    } else {
        return directory;
    }
    close(directory);
    return -1;
}

struct PinnedDirectory {
    int descriptor;
    std::string path;        // as it was asked for, native form
    std::string windowsForm; // the /proc/self/fd/N path handed out, Windows form
};

std::vector<PinnedDirectory>& Pinned() {
    static std::vector<PinnedDirectory> pinned;
    return pinned;
}

std::string& LastProblem() {
    static std::string problem;
    return problem;
}

// The pinned directory that is the same as descriptor, if one is; descriptor is then closed.
const PinnedDirectory& Pin(int descriptor, const std::string& path) {
    struct stat fresh;
    fstat(descriptor, &fresh);
    for (const PinnedDirectory& pinned : Pinned()) {
        struct stat known;
        if (pinned.path == path && fstat(pinned.descriptor, &known) == 0 && known.st_dev == fresh.st_dev &&
            known.st_ino == fresh.st_ino) {
            close(descriptor);
            return pinned;
        }
    }
    const std::string native = "/proc/self/fd/" + std::to_string(descriptor);
    char windowsForm[64];
    platform::FromNativePath(native.c_str(), windowsForm, sizeof windowsForm);
    Pinned().push_back(PinnedDirectory{descriptor, path, windowsForm});
    return Pinned().back();
}

}  // namespace

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    const char* chosen = platform::TestSetting("QUILLON_WINDOWS_DIR");
    std::string native = IsAbsolute(chosen) ? std::string(chosen) : DefaultDirectory();
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    LastProblem().clear();
    if (native.empty()) {
        LastProblem() = "no home directory to keep it in";
        return 0;
    }
    std::string problem;
    const int descriptor = OpenPrivateDirectory(native, &problem);
    if (descriptor < 0) {
        LastProblem() = native + ": " + problem;
        return 0;
    }
    // Without /proc the descriptor has no name to hand out; the directory is then not to be had.
    struct stat held, named;
    const std::string descriptorName = "/proc/self/fd/" + std::to_string(descriptor);
    if (fstat(descriptor, &held) != 0 || stat(descriptorName.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino) {
        close(descriptor);
        LastProblem() = native + ": cannot be held by its descriptor (is /proc mounted?)";
        return 0;
    }
    const PinnedDirectory& pinned = Pin(descriptor, native);
    UINT length = static_cast<UINT>(pinned.windowsForm.size());
    // As on Windows: the length without the NUL, or the size needed when the buffer is too small.
    if (buffer == nullptr || length + 1 > size) return length + 1;
    std::memcpy(buffer, pinned.windowsForm.c_str(), length + 1);
    return length;
}

namespace platform {

std::string WindowsDirectoryProblem() { return LastProblem(); }

std::string DescribePath(const char* path) {
    if (path == nullptr) return std::string();
    const std::string given = path;
    for (const PinnedDirectory& pinned : Pinned()) {
        const std::string& prefix = pinned.windowsForm;
        if (given.compare(0, prefix.size(), prefix) == 0 &&
            (given.size() == prefix.size() || given[prefix.size()] == '\\' || given[prefix.size()] == '/')) {
            std::string described = pinned.path + given.substr(prefix.size());
            for (char& c : described)
                if (c == '\\') c = '/';
            return described;
        }
    }
    return SystemPathOf(path);
}

}  // namespace platform
