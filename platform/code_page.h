// code_page.h — which ANSI code page the text services step characters by.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The ANSI code page in force: 1252 unless a test switched it.
unsigned AnsiCodePage();

// Switches the code page that CharNextA, CharPrevA and CharUpperA follow. Only 1252 and the double-byte
// 932 are known. Returns false where the system's own code page is in force (on Windows).
bool SetAnsiCodePage(unsigned codePage);

// True when byte c starts a double-byte character in the code page in force.
bool IsLeadByte(unsigned char c);

// Code page 1252 and UTF-8, the one conversion of the system. The five unassigned bytes of 1252 map
// to their C1 code points (as Windows converts them), so the exact form converts back unchanged.
// Exact: false when the result and its NUL do not fit out (out then holds what fitted).
bool Cp1252ToUtf8Exact(const char* text, char* out, size_t size);
// For display: the unassigned bytes show as U+FFFD; cut at size.
void Cp1252ToUtf8(const char* text, char* out, size_t size);
// False when utf8 is not valid UTF-8 (overlong forms included) or holds a character 1252 lacks.
bool Utf8ToCp1252(const std::string& utf8, std::string* cp1252);

}  // namespace platform
