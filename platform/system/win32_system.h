// win32_system.h — on Windows the launcher's system services are the real ones; platform::GetVersion
// wraps GetVersion so that tests can choose the version word.
#pragma once

#include <string>

#include "platform/platform.h"

namespace platform {
// The system's version word, or the one a test build was asked for.
DWORD GetVersion();
// The system's own Windows directory needs no checks of ours: always "".
std::string WindowsDirectoryProblem();
// A path for people to read: on Windows the path itself.
std::string DescribePath(const char* path);
}  // namespace platform
