// hooks.cpp — the process-wide notification hooks; null until a reader is constructed.
#include "decoder/hooks.h"

ArchiveErrorHook pfnArchiveError = nullptr;
ArchiveStatusHook pfnArchiveStatus = nullptr;
ArchiveProgressHook pfnArchiveProgress = nullptr;
