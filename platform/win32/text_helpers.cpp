// text_helpers.cpp — on Windows a path is already in the file system's form.
#include "platform/platform.h"

namespace platform {

bool ToNativePath(const char* path, char* native, size_t size) {
    if (path == nullptr || std::strlen(path) + 1 > size) return false;
    std::strcpy(native, path);
    return true;
}

void FromNativePath(const char* native, char* path, size_t size) {
    size_t i = 0;
    for (; native[i] != '\0' && i + 1 < size; ++i) path[i] = native[i];
    path[i] = '\0';
}

}  // namespace platform

namespace platform {

std::string SystemPathOf(const char* path) { return path; }

bool StoredNameToSystem(const char* name, char* out, size_t size) {
    if (std::strlen(name) + 1 > size) return false;
    std::strcpy(out, name);
    return true;
}

}  // namespace platform
