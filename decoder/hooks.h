// hooks.h — where the engine's notifications go. Each decoder context carries its own DecoderHooks;
// the three process-wide pfnArchive* hooks are the compatibility layer's, through which the one
// context behind CArchiveReader reaches the current reader.
#pragma once

#include <cstdint>

#include "quillon_export.h"

// code, data (null, or the address of a text pointer) -> answer; used only for the retry question.
typedef int32_t (*ArchiveErrorHook)(int32_t code, void* data);
// kind, name (NUL-terminated).
typedef void (*ArchiveStatusHook)(int32_t kind, const char* name);
// done, total -> answer; 0 cancels the entry being decoded.
typedef int32_t (*ArchiveProgressHook)(int32_t done, int32_t total);

// One context's notifications: the three hooks' calls with the owner's pointer in front. Only
// called while the context decodes or reads volumes, on the thread that drives it.
struct DecoderHooks {
    void* owner = nullptr;
    int32_t (*error)(void* owner, int32_t code, void* data) = nullptr;
    void (*status)(void* owner, int32_t kind, const char* name) = nullptr;
    int32_t (*progress)(void* owner, int32_t done, int32_t total) = nullptr;

    int32_t Error(int32_t code, void* data) const { return error(owner, code, data); }
    void Status(int32_t kind, const char* name) const { status(owner, kind, name); }
    int32_t Progress(int32_t done, int32_t total) const { return progress(owner, done, total); }
};

// Hooks that forward to the three process-wide ones below, read at each call.
DecoderHooks ProcessWideHooks();

// The process-wide hooks: set by every CArchiveReader's constructor, null until then.
extern QUILLON_API ArchiveErrorHook pfnArchiveError;
extern QUILLON_API ArchiveStatusHook pfnArchiveStatus;
extern QUILLON_API ArchiveProgressHook pfnArchiveProgress;
