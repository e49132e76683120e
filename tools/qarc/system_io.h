// system_io.h — the file and process calls of create and of the volume checks, with UTF-8 paths on
// every system: POSIX calls in system_io_posix.cpp, wide Win32 and CRT calls in system_io_win32.cpp
// (binary mode, not inherited). Descriptors are the C runtime's on both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qarc {
namespace sys {

enum class Kind { Regular, Directory, Link, Fifo, Socket, Device, Other };

struct FileStat {
    Kind kind = Kind::Other;
    uint64_t size = 0;
    int64_t modified = 0;  // seconds since 1970, universal time
    uint64_t device = 0;   // with inode: equal for two names of one file
    uint64_t inode = 0;
};

// path with "/" between directories and without a drive: the same on POSIX; on Windows "\" becomes
// "/" and a leading "C:" goes (a name can then be stored as on POSIX).
std::string PortablePath(const std::string& path);

// The system's words for the last failure (errno or GetLastError).
std::string LastError();

// Follows links; false with LastError() when the path cannot be looked at.
bool Stat(const std::string& path, FileStat* st);
// Describes a link itself.
bool LinkStat(const std::string& path, FileStat* st);
bool DescriptorStat(int fd, FileStat* st);

// Opens for reading without waiting for a FIFO's writer; -1 with LastError().
int OpenRead(const std::string& path);
// Creates a file that must not exist yet, for writing; -1 with LastError().
int CreateNew(const std::string& path);
// Bytes read (0 at the end), or -1 with LastError(). An interrupted call is repeated.
long Read(int fd, void* bytes, size_t count);
bool WriteAll(int fd, const uint8_t* bytes, size_t count);
// Makes the written bytes durable, so that a full disk shows now rather than later.
bool Sync(int fd);
bool Close(int fd);
// Replaces to when it exists.
bool Rename(const std::string& from, const std::string& to);
bool Remove(const std::string& path);
// The names in a directory, "." and ".." left out, in no particular order.
bool ListDirectory(const std::string& path, std::vector<std::string>* names);
int ProcessId();
// Bytes of physical memory; 0 when the system does not say.
uint64_t PhysicalMemory();
// Makes one directory (its parent must exist); false with LastError(), also when it exists.
bool MakeDirectory(const std::string& path);
bool RemoveEmptyDirectory(const std::string& path);
// The running program's own file; empty when the system does not tell.
std::string ExecutablePath();

// While held, interrupts wait (POSIX signals blocked, Ctrl-C and Ctrl-Break deferred on Windows);
// one that came meanwhile is delivered when released.
void HoldInterrupts();
void ReleaseInterrupts();

}  // namespace sys
}  // namespace qarc
