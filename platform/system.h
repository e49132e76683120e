// system.h — the system services the launcher calls beyond those of platform.h, by their Windows
// names: the version word, the Windows directory, starting a program, and deleting a file that
// another program may still hold. On Windows these are the real functions.
#pragma once

#include "platform/platform.h"

#ifdef _WIN32
#include "platform/system/win32_system.h"
#else
#include "platform/system/posix_system.h"
#endif

#include "platform/system/file_release.h"
#include "platform/system/program_start.h"
#include "platform/system/test_settings.h"
#include "platform/system/version_seam.h"
