// resource_loader.h — where the framework finds the program's resources: the executable's own on
// Windows, the registered resource module elsewhere.
#pragma once

#include <string>
#include <utility>
#include <vector>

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

struct VersionInfo {
    uint16_t fileVersion[4] = {0, 0, 0, 0};
    uint16_t productVersion[4] = {0, 0, 0, 0};
    std::string block;  // the string block's key, e.g. "040904B0"
    std::vector<std::pair<std::string, std::string>> strings;  // in their order
    uint32_t translation = 0;  // language in the low word, code page in the high word
};

// The program's version resource; false when it has none.
bool LoadVersionInfo(VersionInfo* info);

// The text of string id, in the ANSI code page; false when the string table has none.
bool LoadResourceString(UINT id, std::string* text);

// What the template of dialog id says; false when there is none.
bool LoadDialogInfo(UINT id, DialogInfo* info);

}  // namespace framework
