// new_file.cpp — the writer's files through CreateFileW with CREATE_NEW, and MoveFileExW.
#include "platform/new_file.h"

#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/win32/wide_text.h"

namespace platform {
namespace {

// The words of the C library's strerror for the failures a volume meets, so that messages read the
// same on both systems.
FileError FailureOf(DWORD error) {
    FileError failure;
    const bool full = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
    failure.kind = full ? WriteFailure::NoSpace : WriteFailure::Other;
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: failure.text = "No space left on device"; break;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: failure.text = "No such file or directory"; break;
        case ERROR_ACCESS_DENIED: failure.text = "Permission denied"; break;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: failure.text = "File exists"; break;
        case ERROR_WRITE_PROTECT: failure.text = "Read-only file system"; break;
        // Every other code ends here, including the ERROR_INVALID_NAME that CreateNewFile passes
        // for a path that does not convert.
        default: failure.text = "Input/output error"; break;
    }
    return failure;
}

HANDLE Handle(NewFile file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

NewFile CreateNewFile(const char* path, bool* taken, FileError* why) {
    std::wstring wide;
    // Cleared before the first return, so a path that fails to convert never reads as a name in
    // use.
    if (taken != nullptr) *taken = false;
    if (!StrictWideOf(path, &wide)) {
        *why = FailureOf(ERROR_INVALID_NAME);
        return kNoNewFile;
    }
    // CREATE_NEW fails on any name that exists, a link (reparse point) included, so nothing is followed.
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        *why = FailureOf(error);
        // Set only when the name exists, so a caller can tell that from failures another name
        // would not cure, such as a full disk.
        if (taken != nullptr) *taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        return kNoNewFile;
    }
    return reinterpret_cast<NewFile>(handle);
}

bool WriteNewFile(NewFile file, const uint8_t* bytes, size_t size, FileError* why) {
    size_t done = 0;
    while (done < size) {
        const size_t left = size - done;
        // WriteFile counts in a DWORD, so a 4 GiB remainder cast directly would become 0. With
        // pieces of at most 1 GiB, 2.5 GiB goes out as 1, 1 and 0.5.
        const DWORD chunk = left > (DWORD(1) << 30) ? (DWORD(1) << 30) : static_cast<DWORD>(left);
        DWORD wrote = 0;
        // A write that succeeds but takes no bytes counts as a failure too; otherwise done would
        // stand still and the loop would never end.
        if (!WriteFile(Handle(file), bytes + done, chunk, &wrote, nullptr) || wrote == 0) {
            *why = FailureOf(GetLastError());
            return false;
        }
        done += wrote;
    }
    return true;
}

// The handle is closed even when the flush fails, so it must not be used or passed to DropNewFile
// afterwards, whatever the result.
bool FinishNewFile(NewFile file, FileError* why) {
    const bool flushed = FlushFileBuffers(Handle(file)) != 0;
    // Read before CloseHandle, which may overwrite the thread's last error.
    const DWORD flushError = GetLastError();
    const bool closed = CloseHandle(Handle(file)) != 0;
    if (flushed && closed) return true;
    *why = FailureOf(flushed ? GetLastError() : flushError);
    return false;
}

// Closes without flushing and leaves the file on disk. Since CreateNewFile shares nothing,
// RemoveName can delete it only after this.
void DropNewFile(NewFile file) {
    if (file != kNoNewFile) CloseHandle(Handle(file));
}

NameHolder WhatHoldsName(const char* path) {
    std::wstring wide;
    if (!StrictWideOf(path, &wide)) return NameHolder::Other;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // A missing parent folder also means nothing holds the name; any other error, such as
        // denied access, leaves that unknown and gives Other.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? NameHolder::Nothing : NameHolder::Other;
    }
    // Tested before the directory bit, because a junction carries both.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return NameHolder::Other;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? NameHolder::Directory : NameHolder::RegularFile;
}

// Without MOVEFILE_COPY_ALLOWED, a move to another volume fails instead of becoming a copy.
bool ReplaceName(const char* from, const char* to) {
    std::wstring wideFrom, wideTo;
    return StrictWideOf(from, &wideFrom) && StrictWideOf(to, &wideTo) &&
           MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// False also when there was no such file.
bool RemoveName(const char* path) {
    std::wstring wide;
    return StrictWideOf(path, &wide) && DeleteFileW(wide.c_str()) != 0;
}

unsigned long ThisProcessNumber() { return static_cast<unsigned long>(GetCurrentProcessId()); }

}  // namespace platform
