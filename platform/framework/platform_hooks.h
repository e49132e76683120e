// platform_hooks.h — what the system-neutral parts of the framework need from each system's part.
#pragma once

#include <cstddef>

namespace framework {

// The application's title when it names none: its executable's name without the extension.
void DefaultApplicationTitle(char* title, size_t size);
// Dispatches messages until the application is told to quit; gives the exit code.
int RunMessageLoop();

}  // namespace framework
