// file_system.h — the few file operations qarc's read commands make, with UTF-8 paths on every
// system (file_system_posix.cpp, file_system_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qarc {

struct PathFacts {
    bool exists = false;
    bool directory = false;
    bool regular = false;
    bool link = false;  // the path itself is a symbolic link (or, on Windows, a reparse point)
    uint64_t size = 0;
    std::string error;  // why it could not be looked at, when !exists
};

PathFacts FactsOf(const std::string& path);
// Up to count bytes from the start of a regular file; the number read, or -1.
long ReadFileStart(const std::string& path, uint8_t* bytes, size_t count);
// A regular file in path's directory whose name equals path's file name but for the case of ASCII
// letters ("disk.002" for "DISK.002"), or "" when there is none, or more than one, or the system
// ignores case itself. Volumes copied from a disc often change case on the way.
std::string SameNameInOtherCase(const std::string& path);
// Standard output takes bytes as they are (no newline translation).
void SetStdoutBinary();
bool StdinIsTerminal();
// Whether descriptor fd (0, 1, 2) is a terminal: a tty on POSIX, a console on Windows (Wine's
// console in a Unix terminal included, which the C runtime's _isatty does not take for one).
bool IsTerminal(int fd);
// After a failed write to standard output: true when the reader of the pipe went away (EPIPE on
// POSIX; on Windows also the pipe's own errors, which the C runtime does not always turn into EPIPE,
// or any failure of a pipe).
bool OutputReaderWentAway();
// The separator between directories this system's paths use: stored names are shown with it.
char PathSeparator();

}  // namespace qarc
