// win32_system.cpp — the version seam and file release on Windows. Deleting a running program fails
// with "access denied", the same answer a protected file gets; an exclusive opening tells the two
// apart, since only a file in use refuses it with a sharing violation.
#include "platform/system.h"

// Serves the launcher's system requests through Win32 calls and turns their error codes into text
// or a RemoveOutcome. A version word set for tests wins over the system's unless it is 0. Starting
// a program records its error in lastError, which LastErrorText later puts into words. Removal
// takes two ways: with an expected identity the file is compared and deleted through one handle,
// without one it is deleted by name, and both ask IsFileInUse to explain a refusal.
DWORD platform::GetVersion() {
    if (uint32_t word = platform::VersionWordForTests()) return word;
    return ::GetVersion();
}

namespace platform {

std::string WindowsDirectoryProblem() { return std::string(); }

std::string DescribePath(const char* path) { return path != nullptr ? path : ""; }

namespace {

// Written by each start: 0 after a success, so the text of an earlier failure does not linger.
DWORD lastError = 0;

// The system's text ends in a full stop and a line break, so "Access is denied.\r\n" comes back as
// "Access is denied"; a code without a text gives its number, as in "error 123456".
std::string TextOf(DWORD error) {
    char* text = nullptr;
    // The system allocates the buffer, hence the cast pointer and the LocalFree below. Inserts are
    // ignored because no arguments are passed for a text holding %1.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length != 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(error);
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) message.pop_back();
    return message;
}

}  // namespace

BOOL CreateProcessFromFile(intptr_t, LPCSTR applicationName, LPSTR commandLine, DWORD creationFlags,
                           LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION processInformation) {
    const BOOL started = CreateProcessA(applicationName, commandLine, nullptr, nullptr, FALSE, creationFlags, nullptr,
                                        currentDirectory, startupInfo, processInformation);
    lastError = started ? 0 : GetLastError();
    return started;
}

std::string LastErrorText() { return lastError != 0 ? TextOf(lastError) : std::string(); }

std::string WhyCannotOpen(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return TextOf(GetLastError());
    CloseHandle(file);
    return std::string();
}

bool IsFileInUse(const char* path) {
    // Sharing nothing makes this opening fail while another handle reads or writes the file, so
    // the probe must be closed at once.
    HANDLE probe = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        return false;
    }
    // Other errors, such as a missing file or denied access, count as not in use.
    DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

namespace {

// Deletes the file at path through a handle, and only when it is the expected one: the name is
// looked up once, and what is deleted is what was compared.
RemoveOutcome RemoveExpected(const char* path, const quillon::FileIdentity& expected) {
    // A link is opened itself, not its target, so it is the link's own identity that gets
    // compared.
    HANDLE file = CreateFileA(path, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return RemoveOutcome::Refused;
    BY_HANDLE_FILE_INFORMATION info;
    RemoveOutcome outcome = RemoveOutcome::NotOurs;
    // The index comes in two halves: high 1 and low 5 make 4294967301. The high half is widened
    // first, since a 32-bit value cannot be shifted by 32.
    if (GetFileInformationByHandle(file, &info) && info.dwVolumeSerialNumber == expected.device &&
        ((uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow) == expected.inode) {
        FILE_DISPOSITION_INFO disposition;
        disposition.DeleteFile = TRUE;
        outcome = SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition)
                      ? RemoveOutcome::Removed
                      : RemoveOutcome::Refused;
    }
    // The deletion was only marked above; the file goes once its last handle is closed.
    CloseHandle(file);
    return outcome;
}

}  // namespace

RemoveOutcome TryRemoveFile(const char* path, const quillon::FileIdentity* expected) {
    if (expected != nullptr) {
        // A program still running, or a file opened without delete sharing, refuses the opening.
        if (IsFileInUse(path)) return RemoveOutcome::InUse;
        const DWORD attributes = GetFileAttributesA(path);
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND ? RemoveOutcome::Missing
                                                                                                     : RemoveOutcome::Refused;
        if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) return RemoveOutcome::Refused;
        const RemoveOutcome outcome = RemoveExpected(path, *expected);
        // Removed and NotOurs are final. A refusal may come from a use begun since the first
        // probe, so the file is probed again.
        if (outcome != RemoveOutcome::Refused) return outcome;
        return IsFileInUse(path) ? RemoveOutcome::InUse : RemoveOutcome::Refused;
    }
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
