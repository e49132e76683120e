// posix_system.h — our stand-ins, on POSIX systems, for the Win32 services that start the installer
// and describe the system to the launcher.
//
// GetVersion reports Windows NT 4.0 (a version the launcher accepts); the environment variable
// QUILLON_VERSION_WORD, read here only, lets a test ask for another word.
// GetWindowsDirectoryA gives a private directory of this user, made with mode 0700 and checked
// with every directory above it (posix_windows_dir.cpp): $XDG_DATA_HOME/quillon/windows, else
// ~/.local/share/quillon/windows; QUILLON_WINDOWS_DIR names another one in test builds (it must
// pass the same checks). The path it gives names the directory's descriptor, opened once.
// CreateProcessA starts the program (made executable for its owner, since Windows programs carry no
// execute bit) with the rest of the command line as its one argument, a Windows path being turned
// into the file system's form. The program is opened once, never through a link, and that very
// file is made executable and run.
#pragma once

#include <string>

#include "platform/platform.h"

typedef struct tagSECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct tagSTARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    BYTE* lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;

typedef struct tagPROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;

#define STARTF_USESHOWWINDOW 0x00000001
#define SW_SHOWNORMAL 1
#define NORMAL_PRIORITY_CLASS 0x00000020
#define CREATE_NEW_PROCESS_GROUP 0x00000200

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation);
BOOL CloseHandle(HANDLE handle);
void Sleep(DWORD milliseconds);

namespace platform {
// Windows NT 4.0 here, or the version word a test build was asked for.
DWORD GetVersion();
}  // namespace platform

namespace platform {
// Why the last GetWindowsDirectoryA gave nothing ("" when it gave a directory).
std::string WindowsDirectoryProblem();
// A path for people to read: the directory's own name in place of its descriptor's.
std::string DescribePath(const char* path);
}  // namespace platform
