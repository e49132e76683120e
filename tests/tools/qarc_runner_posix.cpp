// qarc_runner_posix.cpp — fork, exec and collect; forkpty for the terminal runs.
#include "tests/tools/qarc_runner.h"

#include <cerrno>
#include <csignal>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qarc_testing {
namespace {

// Runs qarc as a child process and turns its end into an exit code and captured text. The child
// gets its standard streams and goes on to ExecQarc, while the parent waits with a time limit and
// then reads what was written. Without a terminal, standard error passes through a temporary file
// under /tmp that is removed once read; on a terminal everything comes from the pseudo-terminal. A
// run begun with StartQarc must be ended once with FinishQarc, which reaps the child and removes
// its error file.
constexpr int kTimeoutSeconds = 60;
// More prompts than any test answers means qarc asks in a loop.
constexpr int kMaxAnswers = 20;

// Runs in the forked child and never returns. It leaves by _exit, so exit handlers and unflushed
// stream buffers copied from the test process are not run or written a second time. 126 means the
// directory could not be entered, 127 that exec failed.
[[noreturn]] void ExecQarc(const std::vector<std::string>& args, const std::string& cwd) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(QARC_BINARY));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(QARC_BINARY, argv.data());
    _exit(127);
}

// A normal exit with 4 gives 4; a child ended by SIGKILL (9) gives 128 + 9 = 137.
int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The exit code, or that of a SIGKILL once seconds have passed.
int WaitWithin(pid_t pid, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, so this polls about every 2 ms.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(2000);
    }
    return ExitCodeOf(status);
}

}  // namespace

bool OnPosix() { return true; }

void SetModificationTime(const std::string& path, int64_t seconds) {
    const struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

int64_t ModificationTimeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return static_cast<int64_t>(st.st_mtime);
}

bool MakeFifo(const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }

Background StartQarc(const std::vector<std::string>& args, const std::string& cwd, int outFd) {
    char name[] = "/tmp/qarc-err-XXXXXX";
    const int errFd = mkstemp(name);
    if (errFd < 0) throw std::runtime_error("mkstemp");
    const pid_t pid = fork();
    if (pid == 0) {
        const int fdIn = open("/dev/null", O_RDONLY);
        if (fdIn < 0) _exit(126);
        // The copies dup2 makes lack the close-on-exec flag, so a pipe end made with O_CLOEXEC
        // still reaches qarc as descriptor 1.
        dup2(fdIn, 0), dup2(outFd, 1), dup2(errFd, 2);
        ExecQarc(args, cwd);
    }
    close(errFd);
    Background run;
    run.pid = pid;
    run.errPath = name;
    return run;
}

int FinishQarc(const Background& run, int seconds, std::string* err) {
    // Waiting comes first: the error file is complete only after qarc has ended.
    const int code = WaitWithin(run.pid, seconds);
    *err = Slurp(run.errPath);
    unlink(run.errPath.c_str());
    return code;
}

std::string SlashPathOf(const std::string& path) { return path; }

RunResult RunQarcIntoClosedPipe(const std::vector<std::string>& args, const std::string& cwd) {
    int pipeFds[2];
    // The reading end must not live on in qarc, or the pipe would never break.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    const Background run = StartQarc(args, cwd, pipeFds[1]);
    // With this copy left open, the read below would never see the end of the pipe if qarc ended
    // without printing a newline.
    close(pipeFds[1]);
    RunResult result;
    char c;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') result.out += c;
    // Closed before waiting, so that qarc's next write fails at once instead of blocking on a full
    // pipe until the time limit.
    close(pipeFds[0]);
    result.exitCode = FinishQarc(run, kTimeoutSeconds, &result.err);
    return result;
}

RunResult RunQarc(const std::vector<std::string>& args, const std::string& cwd, const std::string& stdinText) {
    char dir[] = "/tmp/qarc-run-XXXXXX";
    if (mkdtemp(dir) == nullptr) throw std::runtime_error("mkdtemp");
    const std::string in = std::string(dir) + "/in", out = std::string(dir) + "/out", err = std::string(dir) + "/err";
    // The temporary stream is destroyed at the end of this statement, so the text is in the file
    // before the child opens it.
    std::ofstream(in, std::ios::binary) << stdinText;
    const pid_t pid = fork();
    if (pid == 0) {
        const int fdIn = open(in.c_str(), O_RDONLY), fdOut = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                  fdErr = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fdIn < 0 || fdOut < 0 || fdErr < 0) _exit(126);
        dup2(fdIn, 0), dup2(fdOut, 1), dup2(fdErr, 2);
        ExecQarc(args, cwd);
    }
    RunResult result;
    // Output goes to files, so however much qarc prints, it cannot block while the parent only
    // waits.
    result.exitCode = WaitWithin(pid, kTimeoutSeconds);
    result.out = Slurp(out);
    result.err = Slurp(err);
    unlink(in.c_str()), unlink(out.c_str()), unlink(err.c_str()), rmdir(dir);
    return result;
}

RunResult RunQarcOnTerminal(const std::vector<std::string>& args, const std::string& cwd, const std::string& prompt,
                            const std::function<std::string(const std::string&)>& answer) {
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) throw std::runtime_error("forkpty");
    if (pid == 0) ExecQarc(args, cwd);
    RunResult result;
    size_t answeredUpTo = 0;
    int answers = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
    for (;;) {
        // A poll lasts at most 200 ms, so the deadline below is checked even while qarc is silent.
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 200) > 0) {
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;  // EIO once the child has gone
            result.out.append(buffer, static_cast<size_t>(n));
        }
        // Searching everything since the last answered prompt also finds a prompt split over two
        // reads, and answers each one only once.
        const size_t found = result.out.find(prompt, answeredUpTo);
        if (found != std::string::npos && ++answers > kMaxAnswers) {
            kill(pid, SIGKILL);
            break;
        }
        if (found != std::string::npos) {
            answeredUpTo = found + prompt.size();
            const std::string typed = answer(result.out) + "\n";
            if (write(master, typed.data(), typed.size()) < 0) break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            break;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    result.exitCode = ExitCodeOf(status);
    return result;
}

}  // namespace qarc_testing
