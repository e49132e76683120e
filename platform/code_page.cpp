// code_page.cpp — the ANSI code page that character stepping follows.
#include "platform/code_page.h"

namespace platform {
namespace {
#ifdef _WIN32
constexpr bool kSwitchable = false;
#else
constexpr bool kSwitchable = true;
#endif
unsigned g_codePage = 1252;
}  // namespace

unsigned AnsiCodePage() { return g_codePage; }

bool SetAnsiCodePage(unsigned codePage) {
    if (!kSwitchable || (codePage != 1252 && codePage != 932)) return false;
    g_codePage = codePage;
    return true;
}

bool IsLeadByte(unsigned char c) {
    // Lead-byte ranges of code page 932.
    return g_codePage == 932 && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC));
}

}  // namespace platform
