// win32_services.h — on Windows the system calls the real Win32 and C-runtime functions. The few that
// the fault seam must reach (allocations, reads, writes, file creation, message boxes) are routed
// through thin wrappers that call the real function unless a test armed a fault.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <direct.h>
#include <io.h>
#include <mbstring.h>
#include <cstdio>
#include <cstring>
#include <string>

#ifndef INVALID_FILE_ATTRIBUTES
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#endif

// The services whose names are reserved in C++ (a leading underscore) or that the fault seam must
// reach, under names of the platform's own: callers write platform::lread, and no macro renames a
// Windows function behind their back. The seamed ones call the real function unless a test armed a
// fault (seam_wrappers.cpp).
namespace platform {
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
UINT lread(HFILE file, LPVOID buffer, UINT count);
long hwrite(HFILE file, LPCCH buffer, long count);
HFILE OpenFile(LPCSTR fileName, LPOFSTRUCT reopenBuffer, UINT style);
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
inline HFILE lopen(LPCSTR path, int mode) { return ::_lopen(path, mode); }
inline HFILE lclose(HFILE file) { return ::_lclose(file); }
inline int mkdir(const char* path) { return ::_mkdir(path); }
inline int unlink(const char* path) { return ::_unlink(path); }
inline int getdrive() { return ::_getdrive(); }
inline char* getdcwd(int drive, char* buffer, int size) { return ::_getdcwd(drive, buffer, size); }
inline char* strrev(char* text) { return ::_strrev(text); }
inline int mbscmp(const unsigned char* a, const unsigned char* b) { return ::_mbscmp(a, b); }
}  // namespace platform

namespace platform {
// On Windows a path is already in the file system's form.
bool ToNativePath(const char* path, char* native, size_t size);
void FromNativePath(const char* native, char* path, size_t size);
// The path as given: Windows takes either separator.
std::string SystemPathOf(const char* path);
// Stored names are already in the system's (ANSI) code page: a copy; false when it does not fit.
bool StoredNameToSystem(const char* name, char* out, size_t size);
// Message boxes are always windows here.
inline bool MessageBoxesShownAsWindows() { return true; }
}  // namespace platform
