// platform.h — the Win32 and C-runtime services that the archive reader and the engine call, by their
// Windows names. On Windows these are the real functions; elsewhere they are ours (posix/).
#pragma once

#include <cstddef>
#include <string>

#ifdef _WIN32
#include "platform/win32/win32_services.h"
#else
#include "platform/posix/posix_services.h"
#endif

#include "platform/fault_seam.h"
#include "platform/code_page.h"

// The platform's own services, declared here once for both systems (win32/ and posix/ define them).
namespace platform {

// The services whose Windows names C++ reserves (a leading underscore) or that the fault seam must
// reach, under names of the platform's own: callers write platform::lread, and no macro renames a
// Windows function behind their back. Results and failure values are Windows' (HFILE_ERROR, 0 at the
// end of a file, null when an allocation fails).
HFILE lopen(LPCSTR path, int mode);
UINT lread(HFILE file, LPVOID buffer, UINT count);
HFILE lclose(HFILE file);
long hwrite(HFILE file, LPCSTR buffer, long count);
HFILE OpenFile(LPCSTR fileName, LPOFSTRUCT reopenBuffer, UINT style);
int mkdir(const char* path);
int unlink(const char* path);
int getdrive();
char* getdcwd(int drive, char* buffer, int size);
// Fixed blocks, not cleared, null on failure.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
char* strrev(char* text);
int mbscmp(const unsigned char* a, const unsigned char* b);
// A window on Windows; elsewhere a window while the framework has a display, else caption and text
// on standard error as UTF-8.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// False while message boxes end up on standard error (no display), where they cannot say more.
bool MessageBoxesShownAsWindows();

// Paths. The file-system form of a Windows path (on POSIX backslashes become slashes); false when it
// names no file here (a drive letter on POSIX) or does not fit.
bool ToNativePath(const char* path, char* native, size_t size);
// The Windows form of a native path (on POSIX slashes become backslashes).
void FromNativePath(const char* native, char* path, size_t size);
// The path as the file system takes it (on POSIX a copy with "/" for every "\"; Windows takes either).
std::string SystemPathOf(const char* path);
// A stored name (code page 1252) in the system's form of a file name (UTF-8 on POSIX, the ANSI code
// page on Windows); false when the result and its NUL do not fit out.
bool StoredNameToSystem(const char* name, char* out, size_t size);

}  // namespace platform
