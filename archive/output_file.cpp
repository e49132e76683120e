// output_file.cpp — path parts, directories, creation of output files and their times.
#include "archive/output_file.h"

#include <cstring>

#include "archive/format.h"
#include "archive/volume_names.h"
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

int32_t CreateOutputFileIn(const char* path, int32_t destLength) {
    if (platform::OpenFile(path, &ofsOutput, OF_PARSE) == HFILE_ERROR) {
        ShowCreateFailure("OF_PARSE failed", path);
        return -1;
    }
    OemToCharA(ofsOutput.szPathName, szOutputPath);
    // The platform makes the directories itself, each entered by descriptor as it is made, so that
    // no link swapped in between making and entering one is ever followed.
    HFILE file = platform::CreateFileBeside(path, static_cast<size_t>(destLength), &ofsOutput.nErrCode);
    if (file == HFILE_ERROR) {
        ShowCreateFailure("OpenFile failed", szOutputPath);
        return -1;
    }
    std::strncpy(szCreatedPath, path, kOutputPathSize - 1);
    szCreatedPath[kOutputPathSize - 1] = '\0';
    return static_cast<int32_t>(file);
}

bool CommitOutputFile(int32_t file) {
    if (platform::CommitFileBeside(static_cast<HFILE>(file), &ofsOutput.nErrCode)) return true;
    ShowCreateFailure("OpenFile failed", szOutputPath);
    return false;
}

void DiscardOutputFile(int32_t file) { platform::DiscardFileBeside(static_cast<HFILE>(file)); }

const char* CreatedOutputPath() { return szCreatedPath; }

void SetOutputFileTime(int32_t file, uint16_t dosDate, uint16_t dosTime) {
    FILETIME time;
    // An invalid stored date leaves the file with the time of its creation rather than garbage.
    if (!DosDateTimeToFileTime(dosDate, dosTime, &time)) return;
    HANDLE handle = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file));
    SetFileTime(handle, &time, &time, &time);
}
