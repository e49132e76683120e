// resource_loader.h — where the framework finds the program's resources: the executable's own on
// Windows, the registered resource module elsewhere.
#pragma once

#include <string>

#include "platform/framework/win_types.h"

namespace framework {

struct DialogInfo {
    uint32_t style = 0;
    uint32_t extendedStyle = 0;
    int controlCount = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    int pointSize = 0;
    std::string face;
};

// The text of string id, in the ANSI code page; false when the string table has none.
bool LoadResourceString(UINT id, std::string* text);

// What the template of dialog id says; false when there is none.
bool LoadDialogInfo(UINT id, DialogInfo* info);

}  // namespace framework
