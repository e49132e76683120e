// utf8_file.h — files named by UTF-8 paths on every system: as they are on POSIX, through the wide
// calls on Windows (whose narrow calls take the ANSI code page).
#pragma once

#include <cstdint>
#include <cstdio>

namespace platform {

// std::fopen's modes and results; null with errno set when the file cannot be opened, or (on
// Windows) when path is not valid UTF-8.
std::FILE* OpenFileUtf8(const char* path, const char* mode);
// True when the file was removed.
bool RemoveFileUtf8(const char* path);

// The reader's volumes: regular files only, found out without blocking on a FIFO, and shared for
// reading only while open (as _lopen's OF_SHARE_DENY_WRITE).
using Utf8File = intptr_t;
constexpr Utf8File kNoFile = -1;
enum class OpenFailure { None, Missing, NotRegular, Other };
// kNoFile on a failure, with *why (may be null).
Utf8File OpenUtf8ForReading(const char* path, OpenFailure* why);
// Why the last OpenUtf8ForReading of this thread failed: the system's code (errno, or GetLastError()
// on Windows) and strerror's words for it; 0 and "" after a success or a file of the wrong kind.
uint32_t LastOpenError();
const char* LastOpenErrorText();
// Up to size bytes: the count, 0 at the end, -1 on a failure.
int32_t ReadUtf8File(Utf8File file, uint8_t* buffer, int32_t size);
void CloseUtf8File(Utf8File file);

}  // namespace platform
