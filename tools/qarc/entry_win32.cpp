// entry_win32.cpp — on Windows the command line is taken as UTF-16 and turned into UTF-8, so that
// names outside the ANSI code page reach qarc unchanged.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>

#include "tools/qarc/qarc_main.h"
#include "tools/qarc/wide_text_win32.h"

int main() {
    // Output is UTF-8 bytes with "\n" line ends, as on POSIX, for files, pipes and the console alike.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // A console shows the bytes in its output code page; _isatty misses Wine's console in a Unix
    // terminal, GetConsoleMode does not. The runtime hands an unbuffered console stream over one
    // byte at a time, which splits every UTF-8 sequence into bytes the console cannot decode: a
    // buffer gives it whole lines (qarc flushes after each line it prints there).
    DWORD mode = 0;
    const bool outConsole = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) || _isatty(_fileno(stdout));
    const bool errConsole = GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) || _isatty(_fileno(stderr));
    if (outConsole || errConsole) SetConsoleOutputCP(CP_UTF8);
    if (outConsole) std::setvbuf(stdout, nullptr, _IOFBF, 1 << 14);
    if (errConsole) std::setvbuf(stderr, nullptr, _IOFBF, 1 << 12);
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return 2;
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) args.push_back(qarc::Utf8Of(wide[i]));
    LocalFree(wide);
    return qarc::QarcMain(args);
}
