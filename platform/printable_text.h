// printable_text.h — text made safe to show on a terminal: a name from an archive may hold terminal
// controls (an escape sequence that retitles the window or clears the screen).
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Length of the well-formed UTF-8 sequence at text[i], 0 when there is none.
size_t Utf8SequenceLength(const std::string& text, size_t i);
// How EscapedText writes what it escapes: a terminal and a JSON reader want different forms.
struct TextEscapes {
    const char* brokenBytePrefix = "\\x";  // before two hex digits of a byte that begins no sequence
    const char* controlPrefix = "\\x";     // before a C0 control or DEL
    int controlDigits = 2;
    bool lineFeedKept = true;
    bool quoteAndBackslash = false;        // escaped with a backslash
};

// text (UTF-8) with every C0 control (and the line feed unless kept), DEL, every C1 control
// (U+0080-U+009F, always as \uHHHH) and every byte that begins no well-formed sequence escaped.
std::string EscapedText(const std::string& text, const TextEscapes& escapes);

// text (UTF-8) with every C0 control but the line feed, DEL and every C1 control (U+0080-U+009F)
// written as \xHH or \uHHHH, and every byte that begins no well-formed sequence as \xHH.
std::string PrintableText(const std::string& text);

}  // namespace platform
