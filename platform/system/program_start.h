// program_start.h — starting the very file a caller holds, and the system's words for a failure.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace platform {

// Starts the program held open as file (quillon::HeldFile::native()): applicationName and
// commandLine as CreateProcessA takes them, the name only shown to the program. POSIX: the
// descriptor itself is executed (fexecve), no name is looked up; Windows: CreateProcessA, while the
// held handle keeps anyone from writing, renaming or deleting the file at the name. FALSE on failure,
// LastErrorText() then says why.
BOOL CreateProcessFromFile(intptr_t file, LPCSTR applicationName, LPSTR commandLine, DWORD creationFlags,
                           LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION processInformation);
// The system's words for why the last start failed ("Exec format error"), or "" when none did.
std::string LastErrorText();
// Why the file at path cannot be opened for reading, in the system's words ("No such file or
// directory"), or "" when it can.
std::string WhyCannotOpen(const char* path);

}  // namespace platform
