// qarc_runner_win32.cpp — the Windows flavour's runner: qarc.exe started with CreateProcessW (both
// programs under Wine there), standard input, output and error through inherited file handles. No
// pseudo-terminal exists, so the terminal runs are not available.
#include "tests/tools/qarc_runner.h"

#include <windows.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/qarc/wide_text_win32.h"

namespace qarc_testing {
namespace {

constexpr DWORD kTimeoutMilliseconds = 120000;

using qarc::WideOf;

// The build gives the program's path as the build machine spells it; under Wine that is drive Z:.
std::wstring ProgramPath() {
    std::string path = QARC_BINARY;
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return WideOf(path);
}

// One argument quoted as the C runtime's parser (and CommandLineToArgvW) reads it back.
std::wstring Quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

HANDLE Inheritable(const std::wstring& path, bool write) {
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
    return CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &security,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string Slurp(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A name of this run's own in the temporary folder, for the files kind names.
std::wstring RunFileBase(const wchar_t* kind) {
    wchar_t tempDirectory[MAX_PATH];
    GetTempPathW(MAX_PATH, tempDirectory);
    return std::wstring(tempDirectory) + kind + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount());
}

// qarc.exe with args in cwd, its standard handles the inheritable ones given.
bool StartQarc(const std::vector<std::string>& args, const std::string& cwd, HANDLE input, HANDLE output, HANDLE error,
               PROCESS_INFORMATION* process) {
    const std::wstring program = ProgramPath();
    std::wstring commandLine = Quoted(program);
    for (const std::string& a : args) commandLine += L" " + Quoted(WideOf(a));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    return CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, WideOf(cwd).c_str(),
                          &startup, process);
}

// Waits for a started run (ending it after the time limit) and takes its exit code.
void AwaitExit(PROCESS_INFORMATION* process, RunResult* result) {
    if (WaitForSingleObject(process->hProcess, kTimeoutMilliseconds) != WAIT_OBJECT_0) TerminateProcess(process->hProcess, 255);
    DWORD code = 255;
    GetExitCodeProcess(process->hProcess, &code);
    result->exitCode = static_cast<int>(code);
    CloseHandle(process->hThread), CloseHandle(process->hProcess);
}

}  // namespace

bool OnPosix() { return false; }

void SetModificationTime(const std::string& path, int64_t seconds) {
    const HANDLE file = CreateFileW(WideOf(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const uint64_t ticks = static_cast<uint64_t>(seconds + 11644473600LL) * 10000000u;
    FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
}

int64_t ModificationTimeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(WideOf(path).c_str(), GetFileExInfoStandard, &data)) return -1;
    const uint64_t ticks = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10000000u) - 11644473600LL;
}

bool MakeFifo(const std::string&) { return false; }

RunResult RunQarc(const std::vector<std::string>& args, const std::string& cwd, const std::string& stdinText) {
    const std::wstring base = RunFileBase(L"qarc-run-");
    const std::wstring in = base + L".in", out = base + L".out", err = base + L".err";
    std::ofstream(in.c_str(), std::ios::binary) << stdinText;
    const HANDLE inHandle = Inheritable(in, false), outHandle = Inheritable(out, true), errHandle = Inheritable(err, true);
    if (inHandle == INVALID_HANDLE_VALUE || outHandle == INVALID_HANDLE_VALUE || errHandle == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot make the run's files");
    PROCESS_INFORMATION process{};
    const bool started = StartQarc(args, cwd, inHandle, outHandle, errHandle, &process);
    CloseHandle(inHandle), CloseHandle(outHandle), CloseHandle(errHandle);
    RunResult result;
    if (started) AwaitExit(&process, &result);
    result.out = Slurp(out);
    result.err = Slurp(err);
    DeleteFileW(in.c_str()), DeleteFileW(out.c_str()), DeleteFileW(err.c_str());
    return result;
}

std::string SlashPathOf(const std::string& path) {
    // Wine's own export; Windows itself has no such spelling of a path.
    using UnixName = char* (__cdecl*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr) throw std::runtime_error("not under Wine: no Unix path");
    char* name = unixName(WideOf(path).c_str());
    if (name == nullptr) throw std::runtime_error("no Unix path for " + path);
    const std::string result = name;
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

RunResult RunQarcIntoClosedPipe(const std::vector<std::string>& args, const std::string& cwd) {
    const std::wstring err = RunFileBase(L"qarc-pipe-") + L".err";
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &security, 0)) throw std::runtime_error("CreatePipe");
    // Only the writing end goes to qarc: the pipe breaks when this side closes its reading end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    const HANDLE errHandle = Inheritable(err, true);
    PROCESS_INFORMATION process{};
    const bool started = StartQarc(args, cwd, INVALID_HANDLE_VALUE, writeEnd, errHandle, &process);
    CloseHandle(writeEnd), CloseHandle(errHandle);
    RunResult result;
    char c;
    DWORD got = 0;
    while (ReadFile(readEnd, &c, 1, &got, nullptr) && got == 1 && c != '\n') result.out += c;
    CloseHandle(readEnd);
    if (started) AwaitExit(&process, &result);
    result.err = Slurp(err);
    DeleteFileW(err.c_str());
    return result;
}

RunResult RunQarcOnTerminal(const std::vector<std::string>&, const std::string&, const std::string&,
                            const std::function<std::string(const std::string&)>&) {
    throw std::runtime_error("no pseudo-terminal on this system (the test should have skipped)");
}

}  // namespace qarc_testing
