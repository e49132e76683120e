// file_beside.cpp — output files written beside their final name and moved over it when whole.
#include <string>
#include <vector>

#include "platform/pending_files.h"
#include "platform/platform.h"

namespace {

// Writes an output file under a temporary name in the directory of its final name, so that the
// final name changes only on commit. CreateFileBeside makes the missing directories, opens the
// temporary and stores a record of both names under its handle in Pending; the caller writes
// through that handle. CommitFileBeside or DiscardFileBeside then takes the record out, closes the
// handle and moves or deletes the temporary. A handle Pending does not know is an error for commit
// and ignored by discard.
struct FileBeside {
    HFILE file;
    std::string temporary;
    std::string finalName;
};

// A function-local static is built at the first call, so use does not depend on the order in which
// other files' statics are set up.
platform::PendingFiles<FileBeside>& Pending() {
    static platform::PendingFiles<FileBeside> files;
    return files;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A zero code becomes ERROR_ACCESS_DENIED, so that a failed call is not reported with the value of
// success.
WORD ErrorOf(DWORD error) { return static_cast<WORD>(error != 0 ? error : ERROR_ACCESS_DENIED); }


}  // namespace

namespace platform {

HFILE CreateFileBeside(const char* path, size_t destLength, WORD* errorCode) {
    *errorCode = 0;
    if (fault::ShouldFailCreate()) {
        *errorCode = ERROR_ACCESS_DENIED;
        return HFILE_ERROR;
    }
    const std::string finalName = path;
    size_t nameStart = finalName.size();
    while (nameStart > 0 && !IsSeparator(finalName[nameStart - 1])) --nameStart;
    // True for an empty path and for one that ends in a separator: there is no file name to write.
    if (nameStart == finalName.size()) {
        *errorCode = ERROR_ACCESS_DENIED;
        return HFILE_ERROR;
    }
    // Every directory on the way, from the first below the root; those below the destination must
    // be real directories, not reparse points that lead elsewhere.
    for (size_t at = 1; at < nameStart; ++at) {
        // The separator after a drive colon is the root and is skipped: for C:\a\b.txt the first
        // directory made is C:\a, at index 4.
        if (!IsSeparator(finalName[at]) || finalName[at - 1] == ':') continue;
        const std::string directory = finalName.substr(0, at);
        // The result is not looked at, since the directory often exists already; below the
        // destination the attributes decide.
        CreateDirectoryA(directory.c_str(), nullptr);
        // With C:\out\sub\f and a destLength of 6, C:\out passes here and C:\out\sub, at 10, is
        // checked.
        if (at <= destLength) continue;
        const DWORD attributes = GetFileAttributesA(directory.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            *errorCode = attributes == INVALID_FILE_ATTRIBUTES ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
            return HFILE_ERROR;
        }
    }
    // A directory cannot be replaced by the move, so it is refused before anything is written.
    const DWORD existing = GetFileAttributesA(finalName.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY)) {
        *errorCode = ERROR_ACCESS_DENIED;
        return HFILE_ERROR;
    }
    // Kept across calls, so that files pending at the same time in one process get different
    // names.
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = finalName.substr(0, nameStart) + "~quillon-" +
                                      std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial) + ".part";
        HANDLE handle = CreateFileA(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            const HFILE file = static_cast<HFILE>(reinterpret_cast<INT_PTR>(handle));
            Pending().Add(FileBeside{file, temporary, finalName});
            return file;
        }
        // Only a taken name is worth another serial; any other error would come back each time.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    *errorCode = ErrorOf(GetLastError());
    return HFILE_ERROR;
}

// Sets errorCode only on failure; on success it is left as it was.
bool CommitFileBeside(HFILE file, WORD* errorCode) {
    FileBeside staged;
    if (!Pending().Take(file, &staged)) {
        *errorCode = ERROR_INVALID_HANDLE;
        return false;
    }
    // The handle was opened without sharing, so the move would fail while it is open.
    CloseHandle(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(staged.file)));
    if (MoveFileExA(staged.temporary.c_str(), staged.finalName.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    *errorCode = ErrorOf(GetLastError());
    // Comes after the error code was read, because this call can overwrite the last error.
    DeleteFileA(staged.temporary.c_str());
    return false;
}

void DiscardFileBeside(HFILE file) {
    FileBeside staged;
    if (!Pending().Take(file, &staged)) return;
    CloseHandle(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(staged.file)));
    DeleteFileA(staged.temporary.c_str());
}

}  // namespace platform
