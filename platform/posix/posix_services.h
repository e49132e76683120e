// posix_services.h — our stand-ins, on POSIX systems, for the Win32 and C-runtime services the system
// calls. They keep the Windows names, types and failure values (HFILE_ERROR, 0 at the end of a file,
// null when an allocation fails). Paths are Windows paths with backslashes; "\" becomes "/" only where
// a path meets the file system. A path beginning with "\" is absolute; a drive letter names no file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef int32_t LONG;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* HANDLE;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* HWND;
typedef void* HLOCAL;
typedef void* HGLOBAL;
typedef size_t SIZE_T;
typedef intptr_t INT_PTR;
typedef int HFILE;

#define WINAPI
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define HFILE_ERROR ((HFILE)-1)

#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_DENY_WRITE 0x0020
#define OF_PARSE 0x0100
#define OF_CREATE 0x1000
#define OF_EXIST 0x4000
#define OF_REOPEN 0x8000
#define OFS_MAXPATHNAME 128

// Struct tags of our own (tag...): Windows' own tags (_OFSTRUCT, ...) are names C++ reserves.
typedef struct tagOFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    CHAR szPathName[OFS_MAXPATHNAME];
} OFSTRUCT, *LPOFSTRUCT;

typedef struct tagFILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME;

#define LMEM_FIXED 0x0000
#define GMEM_FIXED 0x0000
#define GMEM_ZEROINIT 0x0040

#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define FILE_ATTRIBUTE_READONLY 0x01
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define FILE_ATTRIBUTE_NORMAL 0x80
#define FILE_ATTRIBUTE_REPARSE_POINT 0x400

#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_SHARING_VIOLATION 32
#define ERROR_INVALID_NAME 123
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_DISK_FULL 112

#define MB_OK 0x0000
#define IDOK 1

// Files.
DWORD GetFileAttributesA(LPCSTR path);
BOOL DosDateTimeToFileTime(WORD dosDate, WORD dosTime, FILETIME* fileTime);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);

// Memory: fixed blocks, not cleared, null on failure.
HLOCAL LocalFree(HLOCAL block);
HGLOBAL GlobalFree(HGLOBAL block);

// 8-bit texts in the ANSI code page.
int lstrlenA(LPCSTR text);
LPSTR lstrcpyA(LPSTR dst, LPCSTR src);
LPSTR lstrcatA(LPSTR dst, LPCSTR src);
int wsprintfA(LPSTR dst, LPCSTR format, ...);
LPSTR CharNextA(LPCSTR current);
LPSTR CharPrevA(LPCSTR start, LPCSTR current);
LPSTR CharUpperA(LPSTR text);
BOOL OemToCharA(LPCSTR src, LPSTR dst);
BOOL CharToOemA(LPCSTR src, LPSTR dst);

// The platform's own services (platform.h) and, here only, where message boxes are shown.
namespace platform {
// Shows message boxes as windows while the framework has a display open; null: standard error.
using MessageBoxPresenter = int (*)(const char* text, const char* caption, unsigned type);
void SetMessageBoxPresenter(MessageBoxPresenter presenter);
}  // namespace platform
