// error_codes.h — the Windows error code that stands for an errno value, as OpenFile reports it.
#pragma once

#include "platform/platform.h"

namespace platform {

WORD WindowsErrorOf(int error);

}  // namespace platform
