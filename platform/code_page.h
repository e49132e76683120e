// code_page.h — which ANSI code page the text services step characters by.
#pragma once

namespace platform {

// The ANSI code page in force: 1252 unless a test switched it.
unsigned AnsiCodePage();

// Switches the code page that CharNextA, CharPrevA and CharUpperA follow. Only 1252 and the double-byte
// 932 are known. Returns false where the system's own code page is in force (on Windows).
bool SetAnsiCodePage(unsigned codePage);

// True when byte c starts a double-byte character in the code page in force.
bool IsLeadByte(unsigned char c);

}  // namespace platform
