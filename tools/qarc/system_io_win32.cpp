// system_io_win32.cpp — system_io.h on Windows: UTF-8 paths become UTF-16 for the wide calls; files
// are opened in binary mode and not inherited.
#include "tools/qarc/system_io.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "tools/qarc/wide_text_win32.h"

namespace qarc {
namespace sys {
namespace {

using qarc::Utf8Of;
using qarc::WideOf;

// Text of the last failure, in place of errno, as failures here come from both the C runtime and
// Win32. Success does not clear it, so it means something only right after a call has failed.
std::string g_error;

// Returns false so that callers can record and report a failure in one expression, as in
// "_close(fd) == 0 || FailErrno()".
bool FailErrno() {
    g_error = std::strerror(errno);
    return false;
}

// Common codes get the wording POSIX systems use, so messages read alike on both. The code is a
// parameter so that a caller can save it before other calls overwrite GetLastError.
bool FailWin32(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: g_error = "No such file or directory"; break;
        case ERROR_ACCESS_DENIED: g_error = "Permission denied"; break;
        case ERROR_SHARING_VIOLATION: g_error = "the file is in use by another program"; break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: g_error = "No space left on device"; break;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: g_error = "File exists"; break;
        default: g_error = "Windows error " + std::to_string(code);
    }
    return false;
}

// Seconds since 1970 from a FILETIME (100 ns since 1601).
int64_t UnixTimeOf(const FILETIME& time) {
    // Ten million ticks make a second, and 11,644,473,600 seconds lie between 1601 and 1970:
    // 116,444,736,000,000,000 ticks give 0. Earlier times come out negative, hence the signed
    // subtraction.
    const uint64_t ticks = uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10000000) - 11644473600LL;
}

// Works on any open handle and leaves it open; closing is up to whoever owns it. It never reports
// a link, which StatWith adds afterwards.
bool FillFromHandle(HANDLE file, FileStat* st) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) return FailWin32(GetLastError());
    // The handle type is looked at before the attributes, since pipes and character devices are
    // not told apart by the directory bit.
    const DWORD type = GetFileType(file);
    st->kind = type == FILE_TYPE_PIPE ? Kind::Fifo
               : type == FILE_TYPE_CHAR ? Kind::Device
               : (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Directory
                                                                    : Kind::Regular;
    st->size = uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    st->modified = UnixTimeOf(info.ftLastWriteTime);
    st->device = info.dwVolumeSerialNumber;
    st->inode = uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return true;
}

// flags is 0 to follow links or FILE_FLAG_OPEN_REPARSE_POINT to open the link itself.
// FILE_FLAG_BACKUP_SEMANTICS is needed in both cases, as CreateFileW opens no directory without
// it.
bool StatWith(const std::string& path, FileStat* st, DWORD flags) {
    // No access asked for: attributes and identity only, so even a file open elsewhere is seen.
    const HANDLE file = CreateFileW(WideOf(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Saved now, because the nested StatWith below makes calls of its own that replace the
        // last error.
        const DWORD code = GetLastError();
        // "file.txt/" names no directory: said as POSIX says it rather than "invalid name".
        if (!path.empty() && (path.back() == '/' || path.back() == '\\')) {
            FileStat parent;
            // For "file.txt/" this looks at "file.txt". Each nested call drops one separator, so
            // the recursion ends. If the shorter path fails too, the text it left in g_error is
            // replaced by the one for the saved code.
            if (StatWith(path.substr(0, path.size() - 1), &parent, 0) && parent.kind != Kind::Directory) {
                g_error = "Not a directory";
                return false;
            }
        }
        return FailWin32(code);
    }
    const bool filled = FillFromHandle(file, st);
    if (filled && (flags & FILE_FLAG_OPEN_REPARSE_POINT)) {
        // The handle's information was filled without regard to links, so the reparse attribute is
        // asked for by path; any reparse point then counts as a link, a directory junction
        // included.
        const DWORD attributes = GetFileAttributesW(WideOf(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) st->kind = Kind::Link;
    }
    CloseHandle(file);
    return filled;
}

}  // namespace

// "C:\a\b" becomes "/a/b", and "C:a" becomes "a". Only a single ASCII letter before the colon
// counts as a drive.
std::string PortablePath(const std::string& path) {
    std::string portable = path;
    for (char& c : portable)
        if (c == '\\') c = '/';
    if (portable.size() >= 2 && portable[1] == ':' &&
        ((portable[0] >= 'A' && portable[0] <= 'Z') || (portable[0] >= 'a' && portable[0] <= 'z')))
        portable.erase(0, 2);
    return portable;
}

std::string LastError() { return g_error; }

bool Stat(const std::string& path, FileStat* st) { return StatWith(path, st, 0); }

bool LinkStat(const std::string& path, FileStat* st) { return StatWith(path, st, FILE_FLAG_OPEN_REPARSE_POINT); }

bool DescriptorStat(int fd, FileStat* st) {
    // The handle still belongs to fd, so it must not be closed here.
    const intptr_t handle = _get_osfhandle(fd);
    if (handle == -1) return FailErrno();
    return FillFromHandle(reinterpret_cast<HANDLE>(handle), st);
}

int OpenRead(const std::string& path) {
    // Without _O_BINARY the runtime would turn CR LF into LF and take a Ctrl-Z byte for the end of
    // the file.
    const int fd = _wopen(WideOf(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) FailErrno();
    return fd;
}

int CreateNew(const std::string& path) {
    const int fd = _wopen(WideOf(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE);
    if (fd < 0) FailErrno();
    return fd;
}

long Read(int fd, void* bytes, size_t count) {
    // _read takes an unsigned count but returns an int, so a call is capped at 1 GiB. A larger
    // request simply returns fewer bytes than asked for, and the caller reads on.
    const unsigned chunk = count > (1u << 30) ? (1u << 30) : static_cast<unsigned>(count);
    const int n = _read(fd, bytes, chunk);
    if (n < 0) FailErrno();
    return n;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        const size_t left = count - done;
        const unsigned chunk = left > (1u << 30) ? (1u << 30) : static_cast<unsigned>(left);
        const int n = _write(fd, bytes + done, chunk);
        // Zero bytes written counts as a failure too; otherwise the loop would repeat without
        // getting further.
        if (n <= 0) return FailErrno();
        done += static_cast<size_t>(n);
    }
    return true;
}

bool Sync(int fd) { return _commit(fd) == 0 || FailErrno(); }
bool Close(int fd) { return _close(fd) == 0 || FailErrno(); }

bool Rename(const std::string& from, const std::string& to) {
    // MOVEFILE_COPY_ALLOWED is left out, so a move to another volume fails rather than turning
    // into a copy.
    return MoveFileExW(WideOf(from).c_str(), WideOf(to).c_str(), MOVEFILE_REPLACE_EXISTING) || FailWin32(GetLastError());
}

bool Remove(const std::string& path) { return DeleteFileW(WideOf(path).c_str()) || FailWin32(GetLastError()); }

bool ListDirectory(const std::string& path, std::vector<std::string>* names) {
    std::wstring pattern = WideOf(path);
    // FindFirstFileW wants a pattern, not a directory: "dir" becomes "dir\*". An empty path
    // becomes "*", the current directory.
    if (!pattern.empty() && pattern.back() != L'/' && pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW item;
    const HANDLE find = FindFirstFileW(pattern.c_str(), &item);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // No match at all means an empty listing, not an error: the root of an empty drive has not
        // even "." to find.
        return code == ERROR_FILE_NOT_FOUND || FailWin32(code);
    }
    do {
        if (std::wcscmp(item.cFileName, L".") != 0 && std::wcscmp(item.cFileName, L"..") != 0)
            names->push_back(Utf8Of(item.cFileName));
    } while (FindNextFileW(find, &item));
    // Read before FindClose, which may change it. Running out of files is the normal end of the
    // loop; any other code is a failure, with the names found so far left in *names.
    const DWORD code = GetLastError();
    FindClose(find);
    return code == ERROR_NO_MORE_FILES || FailWin32(code);
}

uint64_t PhysicalMemory() {
    MEMORYSTATUSEX status;
    // GlobalMemoryStatusEx fails unless the structure states its own size.
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }

bool MakeDirectory(const std::string& path) {
    return CreateDirectoryW(WideOf(path).c_str(), nullptr) || FailWin32(GetLastError());
}

bool RemoveEmptyDirectory(const std::string& path) {
    return RemoveDirectoryW(WideOf(path).c_str()) || FailWin32(GetLastError());
}

std::string ExecutablePath() {
    wchar_t path[32768];
    const DWORD length = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
    // A length equal to the buffer size means the path was cut off, and it is treated as unknown.
    return length > 0 && length < sizeof path / sizeof path[0] ? Utf8Of(std::wstring(path, length)) : std::string();
}

// Ctrl-C and Ctrl-Break only set the flag that the run reads between steps (interrupt_win32.cpp):
// nothing is delivered in between that would need holding.
void HoldInterrupts() {}
void ReleaseInterrupts() {}

}  // namespace sys
}  // namespace qarc
