// hooks.cpp — the process-wide notification hooks, and context hooks that forward to them.
#include "decoder/hooks.h"

ArchiveErrorHook pfnArchiveError = nullptr;
ArchiveStatusHook pfnArchiveStatus = nullptr;
ArchiveProgressHook pfnArchiveProgress = nullptr;

DecoderHooks ProcessWideHooks() {
    DecoderHooks hooks;
    hooks.error = [](void*, int32_t code, void* data) { return pfnArchiveError(code, data); };
    hooks.status = [](void*, int32_t kind, const char* name) { pfnArchiveStatus(kind, name); };
    hooks.progress = [](void*, int32_t done, int32_t total) { return pfnArchiveProgress(done, total); };
    return hooks;
}
