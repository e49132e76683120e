// utf8_file.h — files named by UTF-8 paths on every system: as they are on POSIX, through the wide
// calls on Windows (whose narrow calls take the ANSI code page).
#pragma once

#include <cstdio>

namespace platform {

// std::fopen's modes and results; null with errno set when the file cannot be opened, or (on
// Windows) when path is not valid UTF-8.
std::FILE* OpenFileUtf8(const char* path, const char* mode);
// True when the file was removed.
bool RemoveFileUtf8(const char* path);

}  // namespace platform
