// memory_services.cpp — fixed heap blocks, null on failure, contents not cleared.
#include <cstdlib>

#include "platform/platform.h"

HLOCAL platform::LocalAlloc(UINT, SIZE_T bytes) {
    if (fault::ShouldFailAllocation()) return nullptr;
    // malloc(0) may return null, which a caller would take for a failed allocation, so 0 bytes
    // becomes 1.
    return std::malloc(bytes ? bytes : 1);
}

HLOCAL LocalFree(HLOCAL block) {
    std::free(block);
    return nullptr;
}

HGLOBAL platform::GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (fault::ShouldFailAllocation()) return nullptr;
    // Only GMEM_ZEROINIT has an effect, clearing the block through calloc; other flags are
    // ignored.
    return (flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
}

HGLOBAL GlobalFree(HGLOBAL block) {
    std::free(block);
    // Null is the Windows result for success; a null block is a no-op.
    return nullptr;
}
