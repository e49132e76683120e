// qarc_runner.h — starts the qarc binary the way a user would: in a working directory, with its
// output captured, with standard input from a text or from a pseudo-terminal. qarc_runner_posix.cpp
// forks and execs; qarc_runner_win32.cpp (the Windows flavour, under Wine) uses CreateProcessW.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qarc_testing {

struct RunResult {
    int exitCode = -1;  // 128 + n when killed by signal n
    std::string out;
    std::string err;
};

// Runs qarc with args in directory cwd; standard input is stdinText (no terminal). A run that has
// not ended after a minute is killed (exit code 137), so a hang fails the test instead of stalling it.
RunResult RunQarc(const std::vector<std::string>& args, const std::string& cwd, const std::string& stdinText = "");

// Runs qarc with standard output into a pipe whose reader takes the first line and then closes the
// pipe, as `| head -1` does: the exit code, that line (in out, without its end) and standard error.
RunResult RunQarcIntoClosedPipe(const std::vector<std::string>& args, const std::string& cwd);

// The same file as a path that begins with "/": itself on POSIX; under Wine its Unix path, which
// Wine's programs take as it is (a Linux user's "/tmp/x/disk.q").
std::string SlashPathOf(const std::string& path);

// False where the system has no pseudo-terminal, POSIX shell, FIFO or such: tests of those skip.
bool OnPosix();

// Sets a file's modification time (seconds since 1970, universal time).
void SetModificationTime(const std::string& path, int64_t seconds);
int64_t ModificationTimeOf(const std::string& path);
// Makes a FIFO; false where the system has none.
bool MakeFifo(const std::string& path);

// POSIX only: qarc running in the background, standard input empty, standard output into outFd (a pipe's
// writing end, say; the caller closes its own copy), standard error into a file.
struct Background {
    int pid = -1;
    std::string errPath;
};
Background StartQarc(const std::vector<std::string>& args, const std::string& cwd, int outFd);
// Waits for it at most seconds, killing it past them; the exit code as RunResult has it, and err.
int FinishQarc(const Background& run, int seconds, std::string* err);

// Runs qarc on a pseudo-terminal (standard input, output and error all on it). Each time the
// terminal output so far contains a prompt's text, answer(output) is called once and its result
// typed. Returns the exit code and everything shown on the terminal in out.
RunResult RunQarcOnTerminal(const std::vector<std::string>& args, const std::string& cwd, const std::string& prompt,
                            const std::function<std::string(const std::string&)>& answer);

}  // namespace qarc_testing
