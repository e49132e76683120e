// output_file.cpp — path parts, directories, creation of output files and their times.
#include "archive/output_file.h"

#include <cstring>
#include <memory>
#include <string>

#include "archive/format.h"
#include "format/volume_names.h"
#include "platform/output_tree.h"
#include "platform/pending_files.h"
#include "platform/platform.h"

namespace {

OFSTRUCT ofsOutput;
char szOutputPath[kOutputPathSize];
// The name the file being made will have: the path as given, which is the one it is created by.
char szCreatedPath[kOutputPathSize];

void ShowCreateFailure(const char* caption, const char* path) {
    // The path is at most 511 bytes, so the text stays within the 1024 bytes wsprintfA writes.
    char text[1024];
    wsprintfA(text, "File name '%s', error code = %u", path, static_cast<unsigned>(ofsOutput.nErrCode));
    platform::MessageBoxA(nullptr, text, caption, MB_OK);
}

}  // namespace

int32_t MakeDirectory(const char* path) {
    if (platform::mkdir(path) == 0) return 1;
    DWORD attributes = GetFileAttributesA(path);
    // A link to a directory is not one to make things in: what it points at is not ours to fill.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                   !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)
               ? 1
               : 0;
}

int32_t MakeDirectoryPath(char* path) {
    char* p = CharNextA(path);
    if (MakeDirectory(path)) return 1;
    if (*p == ':') {
        if (p[1] == '\0') return 1;  // a bare drive
        p += 2;                      // past the colon and the root's backslash
    }
    for (;;) {
        bool lastPass = *p == '\0';
        if (!lastPass) {
            while (*p != '\0' && *p != '\\') p = CharNextA(p);
            lastPass = *p == '\0';
        }
        char saved = *p;
        *p = '\0';
        MakeDirectory(path);
        *p = saved;
        if (lastPass) break;
        ++p;
    }
    return MakeDirectory(path);
}

char* GetDirectoryPart(char* dst, const char* src) {
    lstrcpyA(dst, src);
    int32_t length = lstrlenA(dst);
    if (length == 0) return dst;
    char* p = dst + length - 1;  // the last byte, looked at as a single byte
    while (p > dst) {
        if (*p == ':') return dst;
        if (*p == '\\') {
            char* before = CharPrevA(dst, p);
            if (*before != ':') *p = '\0';
            return dst;
        }
        *p = '\0';
        p = CharPrevA(dst, p);
    }
    dst[0] = '\0';
    return dst;
}

const char* GetFileNamePart(const char* path) {
    return quillon::FileNamePartOf(path, quillon::Separators::StoredName, AnsiCharStep);
}

const char* GetExtensionPart(const char* path) {
    return quillon::ExtensionOf(path, quillon::Separators::StoredName, AnsiCharStep);
}

int32_t CreateOutputFile(const char* path) { return CreateOutputFileIn(path, 0); }

namespace {

// An output file being made, found again by its handle: the tree that holds its directories and its
// temporary until it is committed or discarded.
struct PendingOutput {
    int32_t file;
    std::unique_ptr<quillon::OutputTree> tree;
};

platform::PendingFiles<PendingOutput>& Pending() {
    static platform::PendingFiles<PendingOutput> files;
    return files;
}

// The part of path below the caller's destination, as the tree takes it: "/" between components,
// empty ones and "." left out. False for a ".." (the stored names were checked; a caller's own path
// is refused the same way).
bool RelativePart(const char* native, std::string* relative) {
    relative->clear();
    for (const char* p = native; *p != '\0';) {
        while (*p == '/' || *p == '\\') ++p;
        const char* end = p;
        while (*end != '\0' && *end != '/' && *end != '\\') ++end;
        const std::string part(p, end);
        p = end;
        if (part.empty() || part == ".") continue;
        if (part == "..") return false;
        if (!relative->empty()) *relative += '/';
        *relative += part;
    }
    return !relative->empty();
}

int32_t FailCreate(const quillon::OutputFailure& failure) {
    ofsOutput.nErrCode = failure.windowsError;
    ShowCreateFailure("OpenFile failed", szOutputPath);
    return -1;
}

}  // namespace

int32_t CreateOutputFileIn(const char* path, int32_t destLength, bool holdCreated) {
    if (platform::OpenFile(path, &ofsOutput, OF_PARSE) == HFILE_ERROR) {
        ShowCreateFailure("OF_PARSE failed", path);
        return -1;
    }
    OemToCharA(ofsOutput.szPathName, szOutputPath);
    quillon::OutputFailure failure;
    failure.windowsError = ERROR_ACCESS_DENIED;
    if (fault::ShouldFailCreate()) return FailCreate(failure);
    char native[kOutputPathSize];
    failure.windowsError = ERROR_INVALID_NAME;
    if (destLength < 0 || !platform::ToNativePath(path, native, sizeof native) ||
        static_cast<size_t>(destLength) > std::strlen(native))
        return FailCreate(failure);
    // Without a destination of the caller's, the path is taken from its root (a drive's, on
    // Windows) or the current directory, and every directory in it is entered as the tree enters
    // its own.
    size_t rootLength = static_cast<size_t>(destLength);
    if (rootLength == 0) {
        const bool drive = ((native[0] | 0x20) >= 'a' && (native[0] | 0x20) <= 'z') && native[1] == ':';
        if (drive) rootLength = 2;
        if (native[rootLength] == '/' || native[rootLength] == '\\') ++rootLength;
    }
    const std::string destination(native, rootLength);
    std::string relative;
    if (!RelativePart(native + rootLength, &relative)) return FailCreate(failure);
    quillon::OutputTree::Options options;
    options.holdCreated = holdCreated;
    options.ansiPaths = true;
    auto tree = std::make_unique<quillon::OutputTree>(options);
    quillon::Occupant occupant = quillon::Occupant::Nothing;
    if (!tree->Open(destination, &failure) || !tree->Prepare(relative, &occupant, &failure)) return FailCreate(failure);
    // A directory of the name is not replaced by a file.
    failure.windowsError = ERROR_ACCESS_DENIED;
    if (occupant == quillon::Occupant::Directory || !tree->Begin(&failure)) return FailCreate(failure);
    const auto file = static_cast<int32_t>(tree->File());
    std::strncpy(szCreatedPath, path, kOutputPathSize - 1);
    szCreatedPath[kOutputPathSize - 1] = '\0';
    Pending().Add(PendingOutput{file, std::move(tree)});
    return file;
}

bool CommitOutputFile(int32_t file, quillon::CreatedFile* created) {
    PendingOutput pending;
    quillon::OutputFailure failure;
    failure.windowsError = ERROR_ACCESS_DENIED;
    if (Pending().Take(file, &pending) && pending.tree->Commit(true, &failure)) {
        if (created != nullptr) *created = pending.tree->Created().back();
        return true;
    }
    FailCreate(failure);
    return false;
}

void DiscardOutputFile(int32_t file) {
    PendingOutput pending;
    if (Pending().Take(file, &pending)) pending.tree->Abandon();
}

const char* CreatedOutputPath() { return szCreatedPath; }

void SetOutputFileTime(int32_t file, uint16_t dosDate, uint16_t dosTime) {
    FILETIME time;
    // An invalid stored date leaves the file with the time of its creation rather than garbage.
    if (!DosDateTimeToFileTime(dosDate, dosTime, &time)) return;
    HANDLE handle = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file));
    SetFileTime(handle, &time, &time, &time);
}
