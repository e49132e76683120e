// platform.h — the Win32 and C-runtime services that the archive reader and the engine call, by their
// Windows names. On Windows these are the real functions; elsewhere they are ours (posix/).
#pragma once

#ifdef _WIN32
#include "platform/win32/win32_services.h"
#else
#include "platform/posix/posix_services.h"
#endif

#include "platform/fault_seam.h"
#include "platform/code_page.h"
