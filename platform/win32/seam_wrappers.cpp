// seam_wrappers.cpp — the real Win32 functions behind the fault seam. Inert unless a test armed it.
#include "platform/platform.h"

// Places a test's chosen failures in front of a few Win32 calls. Each wrapper asks the fault seam
// first and otherwise passes its arguments on to the real function. A simulated failure returns
// what the real call returns on failure, so callers take their ordinary error path.
HLOCAL platform::LocalAlloc(UINT flags, SIZE_T bytes) {
    if (fault::ShouldFailAllocation()) return nullptr;
    return ::LocalAlloc(flags, bytes);
}

HGLOBAL platform::GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (fault::ShouldFailAllocation()) return nullptr;
    return ::GlobalAlloc(flags, bytes);
}

UINT platform::lread(HFILE file, LPVOID buffer, UINT count) {
    if (fault::ShouldFailRead()) return static_cast<UINT>(HFILE_ERROR);
    return ::_lread(file, buffer, count);
}

long platform::hwrite(HFILE file, LPCSTR buffer, long count) {
    long cut = 0;
    // A negative cut fails the write; a cut of 3 with a count of 10 writes three bytes and reports
    // a short write.
    if (fault::ShouldCutWrite(&cut)) {
        if (cut < 0) return -1;
        if (cut < count) count = cut;
    }
    return ::_hwrite(file, buffer, count);
}

HFILE platform::OpenFile(LPCSTR fileName, LPOFSTRUCT reopenBuffer, UINT style) {
    // Opens without OF_CREATE do not reach the seam's question.
    if ((style & OF_CREATE) && fault::ShouldFailCreate()) {
        reopenBuffer->nErrCode = ERROR_ACCESS_DENIED;
        return HFILE_ERROR;
    }
    return ::OpenFile(fileName, reopenBuffer, style);
}

int platform::MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (fault::MessageBoxSink sink = fault::CurrentMessageBoxSink()) return sink(text, caption, type);
    return ::MessageBoxA(owner, text, caption, type);
}
