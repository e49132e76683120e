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

HLOCAL WINAPI SeamLocalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL WINAPI SeamGlobalAlloc(UINT flags, SIZE_T bytes);
UINT WINAPI Seam_lread(HFILE file, LPVOID buffer, UINT count);
long WINAPI Seam_hwrite(HFILE file, LPCCH buffer, long count);
HFILE WINAPI SeamOpenFile(LPCSTR fileName, LPOFSTRUCT reopenBuffer, UINT style);
int WINAPI SeamMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

#ifndef QUILLON_SEAM_IMPLEMENTATION
#define LocalAlloc SeamLocalAlloc
#define GlobalAlloc SeamGlobalAlloc
#define _lread Seam_lread
#define _hwrite Seam_hwrite
#define OpenFile SeamOpenFile
#undef MessageBox
#define MessageBoxA SeamMessageBoxA
#endif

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
// An output file is written as a fresh temporary beside its final name and moved over it only once
// it is known to be whole. The first destLength bytes of path are the caller's directory; the
// directories after it are made when missing, and one that is a reparse point (a link or a
// junction) is refused. HFILE_ERROR with *errorCode set when the temporary cannot be made.
HFILE CreateFileBeside(const char* path, size_t destLength, WORD* errorCode);
// Closes file and moves it over its final name. False (the temporary removed) when it cannot.
bool CommitFileBeside(HFILE file, WORD* errorCode);
// Closes file and removes it; whatever had the final name stays.
void DiscardFileBeside(HFILE file);
}  // namespace platform
