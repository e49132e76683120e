// cp1252_utf8.cpp — code page 1252 text to UTF-8, for terminals and X windows.
#include <cstddef>
#include <cstdint>

namespace platform {

void Cp1252ToUtf8(const char* text, char* out, size_t size) {
    // 0x80-0x9F of 1252 are not the C1 controls of Latin-1; unassigned bytes become U+FFFD.
    static const uint16_t kHigh[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                       0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    if (size == 0) return;
    size_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        uint32_t cp = *p < 0x80 ? *p : (*p < 0xA0 ? kHigh[*p - 0x80] : *p);
        char buf[3];
        size_t len;
        if (cp < 0x80) {
            buf[0] = static_cast<char>(cp);
            len = 1;
        } else if (cp < 0x800) {
            buf[0] = static_cast<char>(0xC0 | (cp >> 6));
            buf[1] = static_cast<char>(0x80 | (cp & 0x3F));
            len = 2;
        } else {
            buf[0] = static_cast<char>(0xE0 | (cp >> 12));
            buf[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            buf[2] = static_cast<char>(0x80 | (cp & 0x3F));
            len = 3;
        }
        if (n + len + 1 > size) break;
        for (size_t i = 0; i < len; ++i) out[n++] = buf[i];
    }
    out[n] = '\0';
}

}  // namespace platform
