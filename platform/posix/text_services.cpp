// text_services.cpp — 8-bit text services in the ANSI code page: copying, formatting, stepping by
// characters under the double-byte rules of the code page, upper-casing; the OEM translation, which keeps every byte here.
#include <cstdarg>
#include <cstdio>

#include "platform/platform.h"

namespace {

unsigned char UpperCase1252(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
    switch (c) {
        case 0x9A: return 0x8A;
        case 0x9C: return 0x8C;
        case 0x9E: return 0x8E;
        case 0xFF: return 0x9F;
        default: return c;
    }
}

}  // namespace

int lstrlenA(LPCSTR text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

LPSTR lstrcpyA(LPSTR dst, LPCSTR src) { return std::strcpy(dst, src); }

LPSTR lstrcatA(LPSTR dst, LPCSTR src) { return std::strcat(dst, src); }

int wsprintfA(LPSTR dst, LPCSTR format, ...) {
    // The Windows function writes at most 1024 bytes, terminator included.
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(dst, 1024, format, args);
    va_end(args);
    return n < 1024 ? n : 1023;
}

LPSTR CharNextA(LPCSTR current) {
    if (*current == '\0') return const_cast<LPSTR>(current);
    if (platform::IsLeadByte(static_cast<unsigned char>(*current)) && current[1] != '\0')
        return const_cast<LPSTR>(current + 2);
    return const_cast<LPSTR>(current + 1);
}

LPSTR CharPrevA(LPCSTR start, LPCSTR current) {
    if (current <= start) return const_cast<LPSTR>(start);
    // Walk forward from the start: only that finds the character boundaries of a double-byte text.
    LPCSTR p = start;
    for (;;) {
        LPCSTR next = CharNextA(p);
        if (next >= current || next == p) return const_cast<LPSTR>(p);
        p = next;
    }
}

LPSTR CharUpperA(LPSTR text) {
    for (char* p = text; *p != '\0'; p = CharNextA(p)) {
        auto c = static_cast<unsigned char>(*p);
        if (platform::AnsiCodePage() == 932) {
            if (!platform::IsLeadByte(c) && c >= 'a' && c <= 'z') *p = static_cast<char>(c - 0x20);
        } else {
            *p = static_cast<char>(UpperCase1252(c));
        }
    }
    return text;
}

// Here a path is the bytes the system gives (UTF-8 by convention) and stored names are converted
// to that form before they join one (StoredNameToSystem); there is no OEM set between the two forms
// of a path, so the round trip keeps every byte, as it does on Windows for any character it can map.
BOOL OemToCharA(LPCSTR src, LPSTR dst) {
    if (src != dst) std::memmove(dst, src, std::strlen(src) + 1);
    return TRUE;
}

BOOL CharToOemA(LPCSTR src, LPSTR dst) { return OemToCharA(src, dst); }

char* platform::strrev(char* text) {
    size_t n = std::strlen(text);
    for (size_t i = 0; i < n / 2; ++i) {
        char t = text[i];
        text[i] = text[n - 1 - i];
        text[n - 1 - i] = t;
    }
    return text;
}

int platform::mbscmp(const unsigned char* a, const unsigned char* b) {
    // Byte order equals character order for the code pages we know; only equality is ever asked.
    int r = std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
