// demo_installer.cpp — the "install.exe" of the demo and test discs: a stand-in for a real installer
// that says what it was started with and what it finds beside itself.
//
//   install.exe SOURCE-DIRECTORY
//
// QUILLON_INSTALLER_LOG   a file to write "argument: ...", "program: ..." and "version: ..." into
// QUILLON_INSTALLER_HOLD_MS  keep runlib.dll open (and this program running) this long
// QUILLON_INSTALLER_CHILD_HOLD_MS  start a copy of this program that keeps langlib.dll open this
//                          long, and exit without waiting for it
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/console_name.h"
#include "platform/system.h"

namespace {

DWORD MillisecondsFromEnvironment(const char* name) {
    const char* text = std::getenv(name);
    return text != nullptr ? static_cast<DWORD>(std::strtoul(text, nullptr, 10)) : 0;
}

std::string DirectoryOf(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

std::string WindowsForm(const char* native) {
    char path[4096];
    platform::FromNativePath(native, path, sizeof path);
    return path;
}

// Holds file (Windows form) open, denying writers as a program using it would, for milliseconds.
void Hold(const std::string& file, DWORD milliseconds) {
    HFILE handle = platform::lopen(file.c_str(), OF_READ | OF_SHARE_DENY_WRITE);
    Sleep(milliseconds);
    if (handle != HFILE_ERROR) platform::lclose(handle);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = WindowsForm(argv[0]);
    const std::string directory = DirectoryOf(program);
    const char* holdPrefix = "--hold-langlib=";
    if (argc == 2 && std::strncmp(argv[1], holdPrefix, std::strlen(holdPrefix)) == 0) {
        Hold(directory + "\\langlib.dll", static_cast<DWORD>(std::strtoul(argv[1] + std::strlen(holdPrefix), nullptr, 10)));
        return 0;
    }

    // The source directory comes unquoted, so a space in it splits it into several arguments here.
    std::string argument;
    for (int i = 1; i < argc; ++i) argument += (i > 1 ? " " : "") + std::string(argv[i]);
    std::printf("install.exe: started from %s with the argument \"%s\"\n", program.c_str(), argument.c_str());
    std::printf("install.exe: found beside it:");
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(DirectoryOf(argv[0]), error))
        std::printf(" %s", platform::ConsoleFileName(item.path().filename()).c_str());
    std::printf("\n");
    std::fflush(stdout);

    if (const char* log = std::getenv("QUILLON_INSTALLER_LOG")) {
        if (FILE* f = std::fopen(log, "w")) {
            std::fprintf(f, "argument: %s\nprogram: %s\nversion: 0x%08lX\n", argument.c_str(), program.c_str(),
                         static_cast<unsigned long>(platform::GetVersion()));
            std::fclose(f);
        }
    }
    if (DWORD childHold = MillisecondsFromEnvironment("QUILLON_INSTALLER_CHILD_HOLD_MS")) {
        std::string commandLine = program + " " + holdPrefix + std::to_string(childHold);
        STARTUPINFOA startup;
        std::memset(&startup, 0, sizeof startup);
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process;
        std::memset(&process, 0, sizeof process);
        if (CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &process)) {
            if (process.hThread != nullptr) CloseHandle(process.hThread);
            if (process.hProcess != nullptr) CloseHandle(process.hProcess);
        }
        Sleep(300);  // lets the copy open its file before this program lets go of everything
    }
    if (DWORD hold = MillisecondsFromEnvironment("QUILLON_INSTALLER_HOLD_MS")) Hold(directory + "\\runlib.dll", hold);
    return 0;
}
