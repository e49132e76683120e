// utf8_file.cpp — POSIX paths are bytes: UTF-8 paths are used as they are.
#include "platform/utf8_file.h"

namespace platform {

std::FILE* OpenFileUtf8(const char* path, const char* mode) { return std::fopen(path, mode); }

bool RemoveFileUtf8(const char* path) { return std::remove(path) == 0; }

}  // namespace platform
