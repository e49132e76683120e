// file_by_handle.h — renaming and deleting a file through its own open handle, where the system can.
#pragma once

#include "platform/win32/win32_services.h"

namespace platform {

// The system's SetFileInformationByHandle where KERNEL32 has it (Windows Vista and later). It is
// looked up when first called, never imported: a program that imports a call the system lacks is
// refused by the loader before its first line, and the launcher must start on the older systems it
// accepts. Where the call is missing this fails with ERROR_CALL_NOT_IMPLEMENTED, so that each caller
// takes its way of doing without.
BOOL SetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD bytes);

}  // namespace platform
