// seam_wrappers.cpp — the real Win32 functions behind the fault seam. Inert unless a test armed it.
#define QUILLON_SEAM_IMPLEMENTATION
#include "platform/platform.h"

HLOCAL WINAPI SeamLocalAlloc(UINT flags, SIZE_T bytes) {
    if (fault::ShouldFailAllocation()) return nullptr;
    return LocalAlloc(flags, bytes);
}

HGLOBAL WINAPI SeamGlobalAlloc(UINT flags, SIZE_T bytes) {
    if (fault::ShouldFailAllocation()) return nullptr;
    return GlobalAlloc(flags, bytes);
}

UINT WINAPI Seam_lread(HFILE file, LPVOID buffer, UINT count) {
    if (fault::ShouldFailRead()) return static_cast<UINT>(HFILE_ERROR);
    return _lread(file, buffer, count);
}

long WINAPI Seam_hwrite(HFILE file, LPCCH buffer, long count) {
    long cut = 0;
    if (fault::ShouldCutWrite(&cut)) {
        if (cut < 0) return -1;
        if (cut < count) count = cut;
    }
    return _hwrite(file, buffer, count);
}

HFILE WINAPI SeamOpenFile(LPCSTR fileName, LPOFSTRUCT reopenBuffer, UINT style) {
    if ((style & OF_CREATE) && fault::ShouldFailCreate()) {
        reopenBuffer->nErrCode = ERROR_ACCESS_DENIED;
        return HFILE_ERROR;
    }
    return OpenFile(fileName, reopenBuffer, style);
}

int WINAPI SeamMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (fault::MessageBoxSink sink = fault::CurrentMessageBoxSink()) return sink(text, caption, type);
    return MessageBoxA(owner, text, caption, type);
}
