// splash_text_fit.h — the splash's texts measured in the font Windows draws them in against the room
// its window leaves them. The splash selects no font, so its texts are drawn in the stock system
// font; their widths come from system_font_widths.h (measured, see there), and where each text goes
// from the splash's own painting steps.
#pragma once

#include <string>
#include <vector>

#include "tools/disc/resource_tree.h"
#include "tools/disc/string_table.h"

namespace qarc {

// The width in pixels of a code page 1252 text drawn on one line in the system font.
int SystemFontTextWidth(const std::string& cp1252);

struct CutSplashText {
    int stringId = 0;
    std::string text;  // 1252
    int width = 0;     // in the system font
    int x = 0;         // where the splash starts it
    int room = 0;      // from x to the window's right edge
};

// The texts the splash draws into a client area clientWidth x clientHeight that are wider than the
// room it leaves them, in the order it draws them.
std::vector<CutSplashText> TextsTheSplashCuts(const StringTable& strings, int clientWidth, int clientHeight);

// The same for a launcher's resources, its client area from its dialog. False with *error when the
// dialog or the string table cannot be read.
bool TextsTheSplashCuts(const ResourceSet& set, std::vector<CutSplashText>* cut, std::string* error);

}  // namespace qarc
