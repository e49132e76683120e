// text_codec.h — stored names are code page 1252; the file system and the terminal speak UTF-8.
#pragma once

#include <string>

namespace qarc {

// False when utf8 is not valid UTF-8 or holds a character that code page 1252 cannot write, or a
// control character, which no Windows file name may hold.
bool Utf8ToCp1252(const std::string& utf8, std::string* cp1252);
std::string Cp1252ToUtf8(const std::string& cp1252);
// Upper case as Windows compares names under code page 1252 (the letters of its table).
std::string UpperCp1252(std::string text);
// A stored text for a terminal: UTF-8 through Printable, so that a hostile name cannot move the
// cursor or clear the screen.
std::string ShownText(const std::string& cp1252);

}  // namespace qarc
