// file_system_win32.cpp — file_system.h on Windows: UTF-8 paths become UTF-16 for the wide calls; the
// reader, whose calls take the ANSI code page, gets that spelling.
#include "tools/qarc/file_system.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <cstdio>

#include "tools/qarc/wide_text_win32.h"

namespace qarc {
namespace {

std::string ErrorText(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return "No such file or directory";
        case ERROR_ACCESS_DENIED: return "Permission denied";
        case ERROR_SHARING_VIOLATION: return "the file is in use by another program";
        default: return "Windows error " + std::to_string(code);
    }
}

}  // namespace

PathFacts FactsOf(const std::string& path) {
    PathFacts facts;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(WideOf(path).c_str(), GetFileExInfoStandard, &data)) {
        facts.error = ErrorText(GetLastError());
        return facts;
    }
    facts.exists = true;
    facts.link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    facts.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.regular = !facts.directory && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
    facts.size = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    return facts;
}

long ReadFileStart(const std::string& path, uint8_t* bytes, size_t count) {
    const HANDLE file = CreateFileW(WideOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    long done = -1;
    if (GetFileType(file) == FILE_TYPE_DISK) {
        done = 0;
        DWORD got = 0;
        while (static_cast<size_t>(done) < count &&
               ReadFile(file, bytes + done, static_cast<DWORD>(count - static_cast<size_t>(done)), &got, nullptr) && got > 0)
            done += static_cast<long>(got);
    }
    CloseHandle(file);
    return done;
}

void SetStdoutBinary() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool StdinIsTerminal() { return IsTerminal(_fileno(stdin)); }

char PathSeparator() { return '\\'; }

bool IsTerminal(int fd) {
    DWORD mode = 0;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0) || _isatty(fd) != 0;
}

bool OutputReaderWentAway() {
    const DWORD error = GetLastError();
    if (errno == EPIPE || error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE) return true;
    // The C runtime drops a failed buffer and its later flush succeeds, with the error long gone;
    // a write to a pipe fails for nothing but its reader going away.
    return GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_PIPE;
}

std::string SameNameInOtherCase(const std::string&) { return std::string(); }  // names ignore case here

}  // namespace qarc
