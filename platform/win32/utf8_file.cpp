// utf8_file.cpp — UTF-8 paths through the wide calls: the narrow ones would read them as ANSI.
#include "platform/utf8_file.h"

#include <cerrno>
#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace platform {
namespace {

bool Widen(const char* text, std::wstring* wide) {
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (length <= 0) return false;
    wide->assign(static_cast<size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, &(*wide)[0], length) != length) return false;
    wide->resize(static_cast<size_t>(length - 1));
    return true;
}

}  // namespace

std::FILE* OpenFileUtf8(const char* path, const char* mode) {
    std::wstring widePath, wideMode;
    if (!Widen(path, &widePath) || !Widen(mode, &wideMode)) {
        errno = EINVAL;
        return nullptr;
    }
    return _wfopen(widePath.c_str(), wideMode.c_str());
}

bool RemoveFileUtf8(const char* path) {
    std::wstring widePath;
    return Widen(path, &widePath) && _wremove(widePath.c_str()) == 0;
}

}  // namespace platform
