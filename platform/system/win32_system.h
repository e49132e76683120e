// win32_system.h — on Windows the launcher's system services are the real ones; GetVersion goes
// through a wrapper so that tests can choose the version word.
#pragma once

#include <string>

#include "platform/platform.h"

DWORD WINAPI SeamGetVersion(void);

#ifndef QUILLON_SYSTEM_IMPLEMENTATION
#define GetVersion SeamGetVersion
#endif

namespace platform {
// The system's own Windows directory needs no checks of ours: always "".
std::string WindowsDirectoryProblem();
// A path for people to read: on Windows the path itself.
std::string DescribePath(const char* path);
}  // namespace platform
