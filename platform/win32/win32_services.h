// win32_services.h — on Windows the system calls the real Win32 and C-runtime functions, by the
// system's own headers. The platform's own names for the few that C++ reserves or that the fault seam
// must reach are declared in platform.h and defined in win32/.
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
