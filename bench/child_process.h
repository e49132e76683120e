// child_process.h — runs one program as a child with its input and output redirected, and measures
// its wall time and peak resident memory, so every decoder is timed the same way.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct ChildResult {
    bool ok = false;       // started, and exited with status 0
    double seconds = 0;    // wall time from fork to reaping
    long peakKiB = 0;      // the child's peak resident set (getrusage of the reaped child)
};

// argv[0] is looked up in PATH. stdinPath and stdoutPath may be empty (inherit); stdoutPath is
// created or truncated.
ChildResult RunChild(const std::vector<std::string>& argv, const std::string& stdinPath, const std::string& stdoutPath);

// The path of the running program, to start it again as a child.
std::string SelfPath();

}  // namespace bench
