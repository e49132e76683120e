// utf8_file.cpp — UTF-8 paths through the wide calls: the narrow ones would read them as ANSI.
#include "platform/utf8_file.h"

#include <cerrno>
#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/win32/wide_text.h"

namespace platform {

// Opens, removes, reads and closes files named in UTF-8 by converting each name strictly to UTF-16
// and calling the wide function of the C runtime or of Win32. A name that is not valid UTF-8 fails
// before the system is asked for anything. OpenUtf8ForReading sorts its failures into an
// OpenFailure and leaves the system's code in a variable of the calling thread, which
// LastOpenError and LastOpenErrorText read afterwards. The file it returns is a Win32 handle in
// disguise, to be read with ReadUtf8File and given back through CloseUtf8File.
std::FILE* OpenFileUtf8(const char* path, const char* mode) {
    std::wstring widePath, wideMode;
    if (!StrictWideOf(path, &widePath) || !StrictWideOf(mode, &wideMode)) {
        errno = EINVAL;
        return nullptr;
    }
    return _wfopen(widePath.c_str(), wideMode.c_str());
}

bool RemoveFileUtf8(const char* path) {
    std::wstring widePath;
    return StrictWideOf(path, &widePath) && _wremove(widePath.c_str()) == 0;
}

namespace {

// Kept per thread, so that an opening on another thread cannot replace the reason before it is
// read. OpenUtf8ForReading alone sets it; OpenFileUtf8 reports through errno.
thread_local DWORD lastOpenError = 0;

}  // namespace

uint32_t LastOpenError() { return uint32_t(lastOpenError); }

// strerror's words for the failures a volume meets, so that messages read the same on both systems.
const char* LastOpenErrorText() {
    switch (lastOpenError) {
        case 0: return "";
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME: return "No such file or directory";
        case ERROR_ACCESS_DENIED: return "Permission denied";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return "Device or resource busy";
        default: return "Input/output error";
    }
}

Utf8File OpenUtf8ForReading(const char* path, OpenFailure* why) {
    OpenFailure failure = OpenFailure::None;
    // Cleared first: a success, and also a refusal as NotRegular, leaves 0 here and so an empty
    // text.
    lastOpenError = 0;
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring wide;
    if (!StrictWideOf(path, &wide)) {
        failure = OpenFailure::Other;
        lastOpenError = ERROR_INVALID_NAME;
    } else {
        // Asked before opening, because CreateFileW called as below refuses a directory with an
        // access error, which would come out as Other and not as NotRegular.
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = GetLastError();
            lastOpenError = error;
            failure = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? OpenFailure::Missing
                                                                                     : OpenFailure::Other;
        } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            failure = OpenFailure::NotRegular;
        } else {
            // The sharing of _lopen's OF_SHARE_DENY_WRITE: others may read, nobody writes meanwhile.
            handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle == INVALID_HANDLE_VALUE) {
                failure = OpenFailure::Other;
                lastOpenError = GetLastError();
            } else if (GetFileType(handle) != FILE_TYPE_DISK) {
                // A pipe or a character device can be opened but is no disk file. The caller gets
                // kNoFile and could not close the handle.
                CloseHandle(handle);
                handle = INVALID_HANDLE_VALUE;
                failure = OpenFailure::NotRegular;
            }
        }
    }
    if (why != nullptr) *why = failure;
    return handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<Utf8File>(handle);
}

int32_t ReadUtf8File(Utf8File file, uint8_t* buffer, int32_t size) {
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with got at 0, so 0 means the end and -1 a failure.
    if (!ReadFile(reinterpret_cast<HANDLE>(file), buffer, DWORD(size), &got, nullptr)) return -1;
    return int32_t(got);
}

void CloseUtf8File(Utf8File file) {
    if (file != kNoFile) CloseHandle(reinterpret_cast<HANDLE>(file));
}


}  // namespace platform
