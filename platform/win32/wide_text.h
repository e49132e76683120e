// wide_text.h — UTF-8 inside the library and its programs, UTF-16 at every Windows call: the one
// conversion of both ways.
#pragma once

#include <string>

namespace platform {

// Invalid UTF-8 becomes U+FFFD, as the system converts it.
std::wstring WideOf(const std::string& utf8);
// From the given code page (a Windows CP_ value) instead.
std::wstring WideOf(const std::string& text, unsigned codePage);
// False for text that is not valid UTF-8: a path must name the file it says, not one with U+FFFD.
bool StrictWideOf(const char* utf8, std::wstring* wide);
std::string Utf8Of(const wchar_t* wide);
inline std::string Utf8Of(const std::wstring& wide) { return Utf8Of(wide.c_str()); }

}  // namespace platform
