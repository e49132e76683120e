// hooks.h — the three process-wide notification hooks through which the volume stream and the window
// decoder reach the current reader. They are set by every reader's constructor and are only called
// while an archive is open.
#pragma once

#include <cstdint>

#include "quillon_export.h"

// code, data (null, or the address of a text pointer) -> answer; used only for the retry question.
typedef int32_t (*ArchiveErrorHook)(int32_t code, void* data);
// kind, name (NUL-terminated).
typedef void (*ArchiveStatusHook)(int32_t kind, const char* name);
// done, total -> answer; 0 cancels the entry being decoded.
typedef int32_t (*ArchiveProgressHook)(int32_t done, int32_t total);

extern QUILLON_API ArchiveErrorHook pfnArchiveError;
extern QUILLON_API ArchiveStatusHook pfnArchiveStatus;
extern QUILLON_API ArchiveProgressHook pfnArchiveProgress;
