// console_name.cpp — Windows: the name's UTF-16 in the console's output code page, so that a
// console showing code page 850 or 1252 shows "région0.dat" and not its UTF-8 bytes.
#include "platform/console_name.h"

#include <windows.h>

namespace platform {

std::string ConsoleFileName(const std::filesystem::path& name) {
    const std::wstring wide = name.wstring();
    UINT codePage = GetConsoleOutputCP();
    if (codePage == 0) codePage = GetOEMCP();  // no console: what one would show
    const int length = static_cast<int>(wide.size());
    const int needed = WideCharToMultiByte(codePage, 0, wide.c_str(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return std::string();
    std::string text(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(codePage, 0, wide.c_str(), length, &text[0], needed, nullptr, nullptr);
    return text;
}

}  // namespace platform
