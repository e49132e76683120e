// win32_system.h — on Windows the launcher's system services are the real ones; GetVersion goes
// through a wrapper so that tests can choose the version word.
#pragma once

#include "platform/platform.h"

DWORD WINAPI SeamGetVersion(void);

#ifndef QUILLON_SYSTEM_IMPLEMENTATION
#define GetVersion SeamGetVersion
#endif
