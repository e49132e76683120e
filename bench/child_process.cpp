// child_process.cpp — fork, exec and wait4 of one measured child.
#include "bench/child_process.h"

#include <chrono>
#include <climits>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

// Forks, redirects the child's stdin and stdout, executes the program and reaps it with wait4,
// which also delivers its resource usage. The argument array is built before the fork and borrows
// the caller's strings. Failed redirection exits with 126 and a failed exec with 127, so both
// reach the caller as ok being false. The clock covers fork, exec and exit.
ChildResult RunChild(const std::vector<std::string>& argv, const std::string& stdinPath, const std::string& stdoutPath) {
    ChildResult result;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) {
        if (!stdinPath.empty()) {
            int in = open(stdinPath.c_str(), O_RDONLY);
            if (in < 0 || dup2(in, 0) < 0) _exit(126);
            close(in);
        }
        if (!stdoutPath.empty()) {
            int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || dup2(out, 1) < 0) _exit(126);
            close(out);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peakKiB = usage.ru_maxrss;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

std::string SelfPath() {
    char path[PATH_MAX];
    // readlink adds no terminator, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "qbench";
    path[n] = '\0';
    return path;
}

}  // namespace bench
