// text_codec.cpp — UTF-8 and code page 1252 in both directions.
#include "tools/qarc/text_codec.h"

#include "platform/platform.h"
#include "quillon/names.h"

namespace qarc {

bool Utf8ToCp1252(const std::string& utf8, std::string* cp1252) {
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
    CharUpperA(&text[0]);
    return text;
}

}  // namespace qarc
