// file_services.cpp — files and directories behind the Windows names: lopen/lread/lclose/hwrite,
// OpenFile (parse and create), attributes, directories, the current directory.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"
#include "platform/posix/error_codes.h"

namespace platform {

bool ToNativePath(const char* path, char* native, size_t size) {
    if (path == nullptr) return false;
    // A drive letter names nothing on a system without drives.
    if (((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':') return false;
    size_t n = std::strlen(path);
    if (n + 1 > size) return false;
    for (size_t i = 0; i <= n; ++i) native[i] = path[i] == '\\' ? '/' : path[i];
    return true;
}

std::string SystemPathOf(const char* path) {
    std::string native(path);
    for (char& c : native)
        if (c == '\\') c = '/';
    return native;
}

bool StoredNameToSystem(const char* name, char* out, size_t size) {
    if (AnsiCodePage() != 1252) {
        // Only 1252 has a mapping here; under another code page (tests) the bytes stay as they are.
        if (std::strlen(name) + 1 > size) return false;
        std::strcpy(out, name);
        return true;
    }
    return Cp1252ToUtf8Exact(name, out, size);
}

void FromNativePath(const char* native, char* path, size_t size) {
    size_t i = 0;
    for (; native[i] != '\0' && i + 1 < size; ++i) path[i] = native[i] == '/' ? '\\' : native[i];
    path[i] = '\0';
}

}  // namespace platform

namespace {

constexpr size_t kNativePathMax = 4096;

// Both separators count, as on Windows: callers here pass the system's paths with "/", the reader
// joins stored names with "\\".
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

WORD platform::WindowsErrorOf(int error) {
    switch (error) {
        case ENOENT: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS: return ERROR_ACCESS_DENIED;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case ELOOP: return ERROR_ACCESS_DENIED;  // a link where a directory or file of ours belongs
        case ENOSPC: return ERROR_DISK_FULL;
        case ETXTBSY: return ERROR_SHARING_VIOLATION;
        default: return ERROR_INVALID_NAME;
    }
}

namespace {

// The fully qualified form of a path, as the system completes it: relative paths are taken from the
// current directory, "." and ".." components are resolved and repeated backslashes merged.
bool FullPathOf(const char* path, char* full, size_t size) {
    char joined[kNativePathMax];
    if (IsSeparator(path[0])) {
        if (std::strlen(path) + 1 > sizeof joined) return false;
        std::strcpy(joined, path);
    } else {
        char cwd[kNativePathMax];
        if (platform::getdcwd(0, cwd, sizeof cwd) == nullptr) return false;
        if (std::strlen(cwd) + std::strlen(path) + 2 > sizeof joined) return false;
        std::strcpy(joined, cwd);
        std::strcat(joined, "\\");
        std::strcat(joined, path);
    }
    size_t out = 0;
    const char* p = joined;
    while (*p != '\0') {
        while (IsSeparator(*p)) ++p;
        const char* end = p;
        while (*end != '\0' && !IsSeparator(*end)) ++end;
        size_t len = static_cast<size_t>(end - p);
        if (len == 0) break;
        if (len == 1 && p[0] == '.') {
        } else if (len == 2 && p[0] == '.' && p[1] == '.') {
            while (out > 0 && full[out - 1] != '\\') --out;
            if (out > 0) --out;
        } else {
            if (out + 1 + len + 1 > size) return false;
            full[out++] = '\\';
            std::memcpy(full + out, p, len);
            out += len;
        }
        p = end;
    }
    if (out == 0) full[out++] = '\\';
    full[out] = '\0';
    return true;
}

}  // namespace

HFILE platform::lopen(LPCSTR path, int mode) {
    char native[kNativePathMax];
    if (!platform::ToNativePath(path, native, sizeof native)) return HFILE_ERROR;
    int flags = (mode & 3) == OF_WRITE ? O_WRONLY : (mode & 3) == OF_READWRITE ? O_RDWR : O_RDONLY;
    // Without O_NONBLOCK a FIFO given as a volume would block the opening until a writer comes.
    int fd = open(native, flags | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return HFILE_ERROR;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return HFILE_ERROR;
    }
    return fd;
}

UINT platform::lread(HFILE file, LPVOID buffer, UINT count) {
    if (fault::ShouldFailRead()) return static_cast<UINT>(HFILE_ERROR);
    auto* p = static_cast<char*>(buffer);
    UINT done = 0;
    while (done < count) {
        ssize_t n = read(file, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return static_cast<UINT>(HFILE_ERROR);
        }
        if (n == 0) break;
        done += static_cast<UINT>(n);
    }
    return done;
}

HFILE platform::lclose(HFILE file) { return close(file) == 0 ? 0 : HFILE_ERROR; }

long platform::hwrite(HFILE file, LPCSTR buffer, long count) {
    long cut = 0;
    if (fault::ShouldCutWrite(&cut)) {
        if (cut < 0) return -1;
        if (cut < count) count = cut;
    }
    long done = 0;
    while (done < count) {
        ssize_t n = write(file, buffer + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return done > 0 ? done : -1;
        }
        done += n;
    }
    return done;
}

HFILE platform::OpenFile(LPCSTR fileName, LPOFSTRUCT ofs, UINT style) {
    ofs->cBytes = sizeof(OFSTRUCT);
    ofs->fFixedDisk = 1;
    ofs->nErrCode = 0;
    if (style & OF_PARSE) {
        char full[kNativePathMax];
        if (fileName == nullptr || (((fileName[0] | 0x20) >= 'a' && (fileName[0] | 0x20) <= 'z') && fileName[1] == ':')) {
            ofs->nErrCode = ERROR_INVALID_NAME;
            return HFILE_ERROR;
        }
        if (!FullPathOf(fileName, full, sizeof full) || std::strlen(full) >= OFS_MAXPATHNAME) {
            ofs->nErrCode = ERROR_FILENAME_EXCED_RANGE;
            return HFILE_ERROR;
        }
        CharToOemA(full, ofs->szPathName);
        return 0;
    }
    if (style & OF_CREATE) {
        if (fault::ShouldFailCreate()) {
            ofs->nErrCode = ERROR_ACCESS_DENIED;
            return HFILE_ERROR;
        }
        // With OF_REOPEN the reopen buffer names the file.
        char ansi[OFS_MAXPATHNAME];
        if (style & OF_REOPEN)
            OemToCharA(ofs->szPathName, ansi);
        else if (std::strlen(fileName) < sizeof ansi)
            std::strcpy(ansi, fileName);
        else
            ansi[0] = '\0';
        char native[kNativePathMax];
        // Windows refuses these in a file name; the "?" that an unmappable character becomes in the
        // OEM round trip must not create a file under a name other than the one asked for.
        if (std::strpbrk(ansi, "<>\"|?*") != nullptr || !platform::ToNativePath(ansi, native, sizeof native)) {
            ofs->nErrCode = ERROR_INVALID_NAME;
            return HFILE_ERROR;
        }
        int fd = open(native, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            ofs->nErrCode = platform::WindowsErrorOf(errno);
            return HFILE_ERROR;
        }
        return fd;
    }
    ofs->nErrCode = ERROR_INVALID_NAME;
    return HFILE_ERROR;
}

DWORD GetFileAttributesA(LPCSTR path) {
    char native[kNativePathMax];
    struct stat st;
    if (!platform::ToNativePath(path, native, sizeof native) || lstat(native, &st) != 0) return INVALID_FILE_ATTRIBUTES;
    // As Windows shows a link: marked, with the kind of what it points at.
    if (S_ISLNK(st.st_mode)) {
        struct stat target;
        const bool toDirectory = stat(native, &target) == 0 && S_ISDIR(target.st_mode);
        return FILE_ATTRIBUTE_REPARSE_POINT | (toDirectory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL);
    }
    if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    return (st.st_mode & S_IWUSR) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

int platform::mkdir(const char* path) {
    char native[kNativePathMax];
    if (!platform::ToNativePath(path, native, sizeof native)) return -1;
    return ::mkdir(native, 0777) == 0 ? 0 : -1;
}

int platform::unlink(const char* path) {
    char native[kNativePathMax];
    if (!platform::ToNativePath(path, native, sizeof native)) return -1;
    return ::unlink(native) == 0 ? 0 : -1;
}

int platform::getdrive(void) { return 0; }  // one file system, no drives

char* platform::getdcwd(int, char* buffer, int size) {
    char native[kNativePathMax];
    if (getcwd(native, sizeof native) == nullptr) return nullptr;
    if (std::strlen(native) + 1 > static_cast<size_t>(size)) return nullptr;
    platform::FromNativePath(native, buffer, static_cast<size_t>(size));
    return buffer;
}
