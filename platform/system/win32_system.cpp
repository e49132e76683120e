// win32_system.cpp — the version seam and file release on Windows. Deleting a running program fails
// with "access denied", the same answer a protected file gets; an exclusive opening tells the two
// apart, since only a file in use refuses it with a sharing violation.
#include "platform/system.h"

DWORD platform::GetVersion() {
    if (uint32_t word = platform::VersionWordForTests()) return word;
    return ::GetVersion();
}

namespace platform {

std::string WindowsDirectoryProblem() { return std::string(); }

std::string DescribePath(const char* path) { return path != nullptr ? path : ""; }

bool IsFileInUse(const char* path) {
    HANDLE probe = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        return false;
    }
    DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

RemoveOutcome TryRemoveFile(const char* path) {
    if (DeleteFileA(path)) return RemoveOutcome::Removed;
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return RemoveOutcome::Missing;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return RemoveOutcome::InUse;
        case ERROR_ACCESS_DENIED: {
            DWORD attributes = GetFileAttributesA(path);
            if (attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0)
                return RemoveOutcome::Refused;
            return IsFileInUse(path) ? RemoveOutcome::InUse : RemoveOutcome::Refused;
        }
        default:
            return RemoveOutcome::Refused;
    }
}

}  // namespace platform
