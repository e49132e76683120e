// posix_process.cpp — CreateProcessA away from Windows: fork and exec, reporting a failed exec to
// the caller as Windows does, through a pipe that closes on a successful exec.
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system.h"

namespace {

// The program part and the argument part of a command line. When the program is named apart, the
// command line is expected to begin with it; the argument is everything after the following space,
// spaces included, as a Windows program would see its unquoted tail.
void SplitCommandLine(const char* application, const char* commandLine, std::string* program,
                      std::string* argument) {
    std::string line = commandLine != nullptr ? commandLine : "";
    size_t argumentStart = std::string::npos;
    if (application != nullptr) {
        *program = application;
        size_t length = program->size();
        if (line.compare(0, length, *program) == 0) {
            argumentStart = length;
        } else if (!line.empty() && line[0] == '"') {
            size_t close = line.find('"', 1);
            argumentStart = close == std::string::npos ? line.size() : close + 1;
        } else {
            argumentStart = line.find(' ');
        }
    } else if (!line.empty() && line[0] == '"') {
        size_t close = line.find('"', 1);
        *program = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        argumentStart = close == std::string::npos ? line.size() : close + 1;
    } else {
        argumentStart = line.find(' ');
        *program = line.substr(0, argumentStart);
    }
    argument->clear();
    if (argumentStart != std::string::npos && argumentStart < line.size()) {
        *argument = line.substr(argumentStart);
        if (!argument->empty() && (*argument)[0] == ' ') argument->erase(0, 1);
    }
}

std::string NativeForm(const std::string& path) {
    if (path.empty() || path[0] != '\\') return path;
    std::vector<char> native(path.size() + 2);
    if (!platform::ToNativePath(path.c_str(), native.data(), native.size())) return path;
    return native.data();
}

// A Windows program is runnable without an execute bit; the file the launcher unpacked has none.
// The one file opened is the one changed and run: no name is looked up twice. A file found by its
// name is changed only when it has no other name (a hard link's other names belong to files nobody
// asked to run); a file the caller wrote and holds is its own to change.
void MakeRunnableForOwner(int program, bool writtenByCaller) {
    struct stat info;
    if (fstat(program, &info) != 0 || info.st_uid != geteuid() || (!writtenByCaller && info.st_nlink != 1)) return;
    if ((info.st_mode & S_IXUSR) == 0) fchmod(program, (info.st_mode & 07777) | S_IXUSR);
}

// The program as a regular file, opened without following a link at its name.
int OpenProgram(const std::string& native) {
    const int program = open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (program < 0) return -1;
    struct stat info;
    if (fstat(program, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(program);
        errno = EACCES;
        return -1;
    }
    return program;
}

// Runs programFile (owned: closed here) with the command line's argument; TRUE once the exec
// succeeded, else FALSE with errno set to why.
BOOL StartProgram(int programFile, const std::string& program, const std::string& argument, DWORD creationFlags,
                  LPCSTR currentDirectory, LPPROCESS_INFORMATION processInformation) {
    std::string nativeArgument = NativeForm(argument);
    std::string nativeDirectory = currentDirectory != nullptr ? NativeForm(currentDirectory) : std::string();
    // The program sees the name of its directory, not that of the launcher's descriptor for it.
    const std::string shownName = platform::DescribePath(program.c_str());

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(shownName.c_str()));
    if (!argument.empty()) argv.push_back(const_cast<char*>(nativeArgument.c_str()));
    argv.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        const int error = errno;
        close(programFile);
        errno = error;
        return FALSE;
    }
    pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(programFile);
        close(report[0]);
        close(report[1]);
        errno = error;
        return FALSE;
    }
    if (child == 0) {
        if (creationFlags & CREATE_NEW_PROCESS_GROUP) setpgid(0, 0);
        int error = 0;
        if (!nativeDirectory.empty() && chdir(nativeDirectory.c_str()) != 0) error = errno;
        // A script is read by its interpreter through the descriptor, which must outlive the exec.
        if (error == 0) fcntl(programFile, F_SETFD, 0);
        if (error == 0) {
            fexecve(programFile, argv.data(), environ);
            error = errno;
        }
        ssize_t ignored = write(report[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    close(programFile);
    close(report[1]);
    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got > 0) {
        waitpid(child, nullptr, 0);
        errno = error;
        return FALSE;
    }
    if (processInformation != nullptr) {
        processInformation->hProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(child));
        processInformation->hThread = nullptr;
        processInformation->dwProcessId = static_cast<DWORD>(child);
        processInformation->dwThreadId = 0;
    }
    return TRUE;
}

int lastError = 0;

BOOL Failed(int error) {
    lastError = error;
    errno = error;
    return FALSE;
}

}  // namespace

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL, DWORD creationFlags, LPVOID, LPCSTR currentDirectory, LPSTARTUPINFOA,
                    LPPROCESS_INFORMATION processInformation) {
    std::string program, argument;
    SplitCommandLine(applicationName, commandLine, &program, &argument);
    if (program.empty()) return Failed(ENOENT);
    const int programFile = OpenProgram(NativeForm(program));
    if (programFile < 0) return Failed(errno);
    MakeRunnableForOwner(programFile, false);
    if (!StartProgram(programFile, program, argument, creationFlags, currentDirectory, processInformation))
        return Failed(errno);
    return TRUE;
}

namespace platform {

BOOL CreateProcessFromFile(intptr_t file, LPCSTR applicationName, LPSTR commandLine, DWORD creationFlags,
                           LPCSTR currentDirectory, LPSTARTUPINFOA, LPPROCESS_INFORMATION processInformation) {
    std::string program, argument;
    SplitCommandLine(applicationName, commandLine, &program, &argument);
    const int programFile = fcntl(static_cast<int>(file), F_DUPFD_CLOEXEC, 0);
    if (programFile < 0) return Failed(errno);
    struct stat info;
    if (fstat(programFile, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(programFile);
        return Failed(EACCES);
    }
    MakeRunnableForOwner(programFile, true);
    if (!StartProgram(programFile, program, argument, creationFlags, currentDirectory, processInformation))
        return Failed(errno);
    return TRUE;
}

std::string LastErrorText() { return lastError != 0 ? std::strerror(lastError) : std::string(); }

std::string WhyCannotOpen(const char* path) {
    char native[4096];
    if (path == nullptr || !ToNativePath(path, native, sizeof native)) return std::strerror(EINVAL);
    const int fd = open(native, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::strerror(errno);
    struct stat info;
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    return regular ? std::string() : std::string("not a regular file");
}

}  // namespace platform

// Process "handles" here are process ids and own nothing.
BOOL CloseHandle(HANDLE) { return TRUE; }

void Sleep(DWORD milliseconds) {
    timespec pause{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}
