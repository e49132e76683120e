// posix_windows_dir.cpp — GetWindowsDirectoryA away from Windows: a private directory of this user.
// Whatever the launcher unpacks there is later started as a program, so the directory must be one
// that nobody else can write to or swap for a link: it is made with mode 0700 and then checked.
#include <sys/stat.h>
#include <unistd.h>
#include <pwd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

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

// Makes every missing directory of path with mode 0700; existing ones are left as they are.
void MakeDirectories(const std::string& path) {
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
        if (slash == std::string::npos) return;
    }
}

bool IsPrivateDirectory(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

}  // namespace

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    const char* chosen = std::getenv("QUILLON_WINDOWS_DIR");
    std::string native = IsAbsolute(chosen) ? std::string(chosen) : DefaultDirectory();
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    if (native.empty()) return 0;
    MakeDirectories(native);
    if (!IsPrivateDirectory(native)) return 0;
    char windowsForm[4096];
    if (native.size() + 1 > sizeof windowsForm) return 0;
    platform::FromNativePath(native.c_str(), windowsForm, sizeof windowsForm);
    UINT length = static_cast<UINT>(std::strlen(windowsForm));
    // As on Windows: the length without the NUL, or the size needed when the buffer is too small.
    if (buffer == nullptr || length + 1 > size) return length + 1;
    std::memcpy(buffer, windowsForm, length + 1);
    return length;
}
