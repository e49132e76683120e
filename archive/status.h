// status.h — the status codes (public, in quillon/status.h) and the reader's own forwarding helper.
#pragma once

#include "quillon/status.h"

// Returns from the calling function when expr gives a failure.
#define ARC_FORWARD_IF_ERROR(expr)          \
    do {                                    \
        ArchiveStatus forwarded_ = (expr);  \
        if (forwarded_ != ARC_OK) return forwarded_; \
    } while (0)
