// win32_system.cpp — the version seam and file release on Windows. Deleting a running program fails
// with "access denied", the same answer a protected file gets; an exclusive opening tells the two
// apart, since only a file in use refuses it with a sharing violation.
#include "platform/system.h"

#include <atomic>
#include <string>

#include "platform/win32/file_by_handle.h"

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

bool IsExpected(const BY_HANDLE_FILE_INFORMATION& info, const quillon::FileIdentity& expected) {
    return info.dwVolumeSerialNumber == expected.device &&
           ((uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow) == expected.inode;
}

bool IsExpectedAt(const std::string& path, const quillon::FileIdentity& expected) {
    HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool expectedHere = GetFileInformationByHandle(file, &info) && IsExpected(info, expected);
    CloseHandle(file);
    return expectedHere;
}

std::string PrivateNameBeside(const char* path) {
    static std::atomic<unsigned> counter{0};
    return std::string(path) + ".quillon-removing-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(++counter);
}

RemoveOutcome OutcomeOfFailedMove(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return RemoveOutcome::Missing;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return RemoveOutcome::InUse;
        default: return RemoveOutcome::Refused;
    }
}

// For a system that cannot delete through a handle: the name has to be used again, and since the
// comparison another file may have been put there. So the file at the name is moved to a name of
// this run's first, looked at there, and deleted only if it is the expected one; any other goes back
// under its name. What this gives up against the deletion by handle: a file put at the private name
// between that look and the deletion would be deleted instead (the POSIX clean-up has the same
// window), which takes someone who may write in the directory and who finds the name in that instant.
RemoveOutcome RemoveMovedAside(const char* path, const quillon::FileIdentity& expected) {
    const std::string moved = PrivateNameBeside(path);
    if (!MoveFileA(path, moved.c_str())) return OutcomeOfFailedMove(GetLastError());
    if (!IsExpectedAt(moved, expected)) {
        // Back under its name, unless yet another file took the name meanwhile: then it keeps the
        // private one, still not deleted.
        MoveFileA(moved.c_str(), path);
        return RemoveOutcome::NotOurs;
    }
    if (DeleteFileA(moved.c_str())) return RemoveOutcome::Removed;
    const RemoveOutcome outcome = OutcomeOfFailedMove(GetLastError());
    MoveFileA(moved.c_str(), path);
    return outcome == RemoveOutcome::Missing ? RemoveOutcome::Refused : outcome;
}

// Deletes the file at path through a handle, and only when it is the expected one: the name is
// looked up once, and what is deleted is what was compared. The handle shares deletion, so a system
// without deletion by handle can move and delete the same file by name while it is held.
RemoveOutcome RemoveExpected(const char* path, const quillon::FileIdentity& expected) {
    HANDLE file = CreateFileA(path, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return RemoveOutcome::Refused;
    BY_HANDLE_FILE_INFORMATION info;
    RemoveOutcome outcome = RemoveOutcome::NotOurs;
    if (GetFileInformationByHandle(file, &info) && IsExpected(info, expected)) {
        fault::BeforeRemove(path);
        FILE_DISPOSITION_INFO disposition;
        disposition.DeleteFile = TRUE;
        if (platform::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition))
            outcome = RemoveOutcome::Removed;
        else
            outcome = GetLastError() == ERROR_CALL_NOT_IMPLEMENTED ? RemoveMovedAside(path, expected) : RemoveOutcome::Refused;
    }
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
