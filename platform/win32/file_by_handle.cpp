// file_by_handle.cpp — the by-handle file calls of newer systems, found at run time.
#include "platform/win32/file_by_handle.h"

#include "platform/fault_seam.h"

namespace platform {
namespace {

using SetFileInformationByHandleCall = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

SetFileInformationByHandleCall SystemSetFileInformationByHandle() {
    // KERNEL32 is in every process and never unloaded, so what it answers once holds for the run;
    // the static's initialisation is the one lookup, however many threads ask first.
    static const SetFileInformationByHandleCall call = [] {
        const HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
        if (kernel == nullptr) return SetFileInformationByHandleCall(nullptr);
        // Through a pointer to a function without parameters, the form GCC accepts between two
        // unrelated function types.
        return reinterpret_cast<SetFileInformationByHandleCall>(
            reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetFileInformationByHandle")));
    }();
    return call;
}

}  // namespace

BOOL SetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD bytes) {
    const SetFileInformationByHandleCall call =
        fault::ShouldActWithoutInformationByHandle() ? nullptr : SystemSetFileInformationByHandle();
    if (call == nullptr) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    return call(file, kind, information, bytes);
}

}  // namespace platform
