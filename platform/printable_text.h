// printable_text.h — text made safe to show on a terminal: a name from an archive may hold terminal
// controls (an escape sequence that retitles the window or clears the screen).
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Length of the well-formed UTF-8 sequence at text[i], 0 when there is none.
size_t Utf8SequenceLength(const std::string& text, size_t i);
// text (UTF-8) with every C0 control but the line feed, DEL and every C1 control (U+0080-U+009F)
// written as \xHH or \uHHHH, and every byte that begins no well-formed sequence as \xHH.
std::string PrintableText(const std::string& text);

}  // namespace platform
