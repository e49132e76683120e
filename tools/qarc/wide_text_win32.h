// wide_text_win32.h — qarc's UTF-8 and UTF-16 conversions are the platform's.
#pragma once

#include "platform/win32/wide_text.h"

namespace qarc {

using platform::Utf8Of;
using platform::WideOf;

}  // namespace qarc
