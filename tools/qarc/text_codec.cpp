// text_codec.cpp — UTF-8 and code page 1252 in both directions.
#include "tools/qarc/text_codec.h"

#include "quillon/names.h"
#include "tools/qarc/console.h"

namespace qarc {

bool Utf8ToCp1252(const std::string& utf8, std::string* cp1252) {
    // Converted aside, so *cp1252 is left untouched when the text is refused.
    std::string converted;
    if (!quillon::Utf8ToCp1252(utf8, &converted)) return false;
    // No Windows file name holds a control character.
    for (unsigned char c : converted)
        if (c < 0x20 || c == 0x7F) return false;
    *cp1252 = converted;
    return true;
}

std::string Cp1252ToUtf8(const std::string& cp1252) { return quillon::Cp1252ToUtf8(cp1252); }

std::string UpperCp1252(std::string text) {
    for (char& c : text) {
        // Compared as unsigned, since bytes from 0x80 up are negative where char is signed.
        const unsigned char b = static_cast<unsigned char>(c);
        unsigned char upper = b;
        // Lower case lies 0x20 above upper case: 0xE9 becomes 0xC9. 0xF7 is the division sign,
        // which would turn into the multiplication sign. 0xDF has no capital here and stays. 0xFF
        // is handled apart, as subtracting 0x20 would give 0xDF.
        if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7)) upper = static_cast<unsigned char>(b - 0x20);
        else if (b == 0x9A || b == 0x9C || b == 0x9E) upper = static_cast<unsigned char>(b - 0x10);  // š œ ž
        else if (b == 0xFF) upper = 0x9F;                                                              // ÿ
        c = static_cast<char>(upper);
    }
    return text;
}

std::string ShownText(const std::string& cp1252) { return Printable(Cp1252ToUtf8(cp1252)); }

}  // namespace qarc
