// fuzz_support.h — what the harnesses share: a scratch directory per execution, file writing and
// listing, silent hooks and message boxes, and a check that stops the run where a property breaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzzing {

// Prints what broke and aborts: libFuzzer and the replay driver both report it as a crash.
[[noreturn]] void Fail(const std::string& what);

inline void Check(bool holds, const char* what) {
    if (!holds) Fail(what);
}

// Windows up to 2^16 bytes are run. A larger window changes nothing but the mask and the flush
// cadence, while an entry below its size decodes whole before the stream's failure is looked at:
// with 2^22 bytes that is some 4 million instrumented symbols, past the run's time limit.
constexpr int kMaxFuzzedWindowBits = 16;

// A fresh, empty directory for one execution, with everything below it removed at the end. Short
// names: the system's path parse holds 127 bytes.
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // File-system form of a name below the directory ("" for the directory itself).
    std::string Native(const std::string& relative = "") const;
    // The Windows form the reader takes.
    std::string Windows(const std::string& relative = "") const;

private:
    std::string native_;
};

void WriteFile(const std::string& nativePath, const uint8_t* data, size_t size);
void MakeDir(const std::string& nativePath);
// Regular files (with their sizes) and directories below dir; name is relative, "/" between levels.
struct TreeItem {
    std::string name;
    std::filesystem::path path;
    bool isDirectory;
    uintmax_t size;
};
std::vector<TreeItem> ListTree(const std::string& nativeDir);

// Where an extracted file lands, relative to the destination, in a form that names the same file
// whatever the system and however the name's bytes were converted for listing: components split at
// either separator, empty and "." ones dropped, trailing dots and spaces trimmed (Windows does),
// ASCII letters lowered (Windows ignores their case), each run of non-ASCII bytes one "?".
std::string LandingKey(const std::string& relative);
// The part of a stored name that the reader puts behind the destination.
std::string AppendedPart(const char* storedName, int32_t keepPath);

// Message boxes are answered at once and not shown.
void SilenceMessageBoxes();

// The hooks pointed at do-nothing answers (never retry, never cancel), for harnesses that drive the
// stream or the decoder without a reader object.
void InstallQuietHooks();

}  // namespace fuzzing
