// printable_text.cpp — escaping controls and broken UTF-8 for a terminal.
#include "platform/printable_text.h"

namespace platform {
namespace {

// By hand rather than by printf: the launcher links this, and the C library's formatting is some
// 37 KB of its program.
void AppendEscape(std::string* out, const char* prefix, unsigned value, int digits) {
    *out += prefix;
    if (digits < 1) digits = 1;
    while (digits < 8 && (value >> (4 * digits)) != 0) ++digits;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) *out += "0123456789abcdef"[(value >> shift) & 0xF];
}

}  // namespace

size_t Utf8SequenceLength(const std::string& text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned lead = byte(i);
    // 0x80-0xBF only continue a sequence, 0xC0 and 0xC1 could only start overlong forms, and leads
    // above 0xF4 pass U+10FFFF; these all give 0.
    size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    // This must precede the loop, which reads up to length - 1 bytes further on. A sequence cut
    // off by the end of the text counts as broken.
    if (length == 0 || i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((lead == 0xE0 && byte(i + 1) < 0xA0) || (lead == 0xED && byte(i + 1) > 0x9F) ||
        (lead == 0xF0 && byte(i + 1) < 0x90) || (lead == 0xF4 && byte(i + 1) > 0x8F))
        return 0;
    return length;
}

std::string EscapedText(const std::string& text, const TextEscapes& escapes) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = Utf8SequenceLength(text, i);
        // Only one byte is consumed, so the following bytes are judged afresh and valid text after
        // a broken sequence survives: E2 82 41 becomes \xe2\x82A.
        if (length == 0) {
            AppendEscape(&out, escapes.brokenBytePrefix, lead, 2);
            ++i;
        } else if (escapes.quoteAndBackslash && (lead == '"' || lead == '\\')) {
            out += '\\';
            out += static_cast<char>(lead);
            ++i;
        } else if (lead == '\n' && escapes.lineFeedKept) {
            out += '\n';
            ++i;
        } else if (lead < 0x20 || lead == 0x7F) {
            AppendEscape(&out, escapes.controlPrefix, lead, escapes.controlDigits);
            ++i;
        } else if (lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            AppendEscape(&out, "\\u", static_cast<unsigned char>(text[i + 1]), 4);
            i += 2;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

std::string PrintableText(const std::string& text) { return EscapedText(text, TextEscapes{}); }

}  // namespace platform
