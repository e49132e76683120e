// wide_text.cpp — UTF-8 and UTF-16 through the system's own converter.
#include "platform/win32/wide_text.h"

#include <windows.h>

namespace platform {

// Converts between UTF-16 and UTF-8 or another code page with two calls to the system, the first
// to measure and the second to fill. The length of -1 makes both count the terminating zero, which
// the last resize drops: "ab" measures 3 and gives 2 characters. The lenient forms return an empty
// string when measuring fails, where StrictWideOf returns false.
std::wstring WideOf(const std::string& text, unsigned codePage) {
    const int length = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 1) return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.c_str(), -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

std::wstring WideOf(const std::string& utf8) { return WideOf(utf8, CP_UTF8); }

bool StrictWideOf(const char* utf8, std::wstring* wide) {
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
    // Empty text still measures 1, for its terminator, so 0 means a failure, such as malformed
    // UTF-8.
    if (length <= 0) return false;
    wide->assign(static_cast<size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, &(*wide)[0], length) != length) return false;
    wide->resize(static_cast<size_t>(length - 1));
    return true;
}

std::string Utf8Of(const wchar_t* wide) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return std::string();
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &utf8[0], length, nullptr, nullptr);
    utf8.resize(static_cast<size_t>(length - 1));
    return utf8;
}

}  // namespace platform
