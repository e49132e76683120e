// framework.h — the application framework the launcher is written against: application object,
// dialog, window, strings and string list, paint contexts, files and message boxes. Ours on every
// system; on Windows it is a thin layer over Win32.
#pragma once

#include "platform/framework/afx_functions.h"
#include "platform/framework/cmd_target.h"
#include "platform/framework/cstring.h"
#include "platform/framework/cwinapp.h"
#include "platform/framework/cwnd.h"
#include "platform/framework/gdi.h"
#include "platform/framework/win_types.h"
