// fault_seam.h — a test-only way to make the platform's allocations, reads, writes and file creations
// fail, so that every out-of-memory, read-failure and short-write path of the reader can be reached.
// Inert until a test arms it; the product never does. Only builds configured with QUILLON_TEST_HOOKS
// have it (QUILLON_TEST_SEAMS); in the others the platform's questions below are constant answers
// that the compiler removes, and nothing can arm a fault.
#pragma once

namespace fault {

#ifdef QUILLON_TEST_SEAMS

struct Plan {
    int failAllocationAt = 0;     // the n-th LocalAlloc/GlobalAlloc after Arm fails (1-based; 0: never)
    int failAllocationCount = 1;  // ... and this many consecutive ones from there
    int failReadAt = 0;           // the n-th lread after Arm gives HFILE_ERROR
    int shortWriteAt = 0;         // the n-th hwrite after Arm writes only shortWriteBytes
    long shortWriteBytes = 0;     // bytes that short write takes (-1: the write fails)
    int failCreateAt = 0;         // the n-th OpenFile with OF_CREATE after Arm fails
    // Called by the clean-up's removal once it has looked at a file and before it removes it, with
    // the file's system path: a test swaps another file in there.
    void (*beforeRemove)(const char* path) = nullptr;
    // Windows: the platform acts as on a system without SetFileInformationByHandle (before Vista),
    // so that renames and deletions take their ways of doing without renames and deletions by handle.
    bool withoutInformationByHandle = false;
};

struct Counts {
    int allocations = 0;
    int reads = 0;
    int writes = 0;
    int creates = 0;
};

void Arm(const Plan& plan);
void Disarm();
Counts Seen();

// Where message boxes go while a test runs: the sink gets caption and text and answers for the user.
using MessageBoxSink = int (*)(const char* text, const char* caption, unsigned type);
void SetMessageBoxSink(MessageBoxSink sink);
MessageBoxSink CurrentMessageBoxSink();

// Hooks the platform calls; each returns true when the call must fail (or, for writes, be cut).
bool ShouldFailAllocation();
bool ShouldFailRead();
bool ShouldCutWrite(long* bytes);
bool ShouldFailCreate();
void BeforeRemove(const char* path);
bool ShouldActWithoutInformationByHandle();

#else

using MessageBoxSink = int (*)(const char* text, const char* caption, unsigned type);
inline MessageBoxSink CurrentMessageBoxSink() { return nullptr; }
inline bool ShouldFailAllocation() { return false; }
inline bool ShouldFailRead() { return false; }
inline bool ShouldCutWrite(long*) { return false; }
inline bool ShouldFailCreate() { return false; }
inline void BeforeRemove(const char*) {}
inline bool ShouldActWithoutInformationByHandle() { return false; }

#endif

}  // namespace fault
