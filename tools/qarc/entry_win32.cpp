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
    if (_isatty(_fileno(stdout)) || _isatty(_fileno(stderr))) SetConsoleOutputCP(CP_UTF8);
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return 2;
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) args.push_back(qarc::Utf8Of(wide[i]));
    LocalFree(wide);
    return qarc::QarcMain(args);
}
