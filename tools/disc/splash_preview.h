// splash_preview.h — the start screen a disc's launcher will show, drawn from its resources by the
// launcher's own painting steps (launcher/splash_paint) onto pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/disc/resource_tree.h"

namespace qarc {

struct SplashPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // red, green, blue per pixel, the top row first
};

// The client area of the start screen's dialog (resource 5/102) in pixels: its size in dialog units
// times the base units of its font, which Windows takes from the font's average character width and
// height (MS Sans Serif 8 point at 96 dpi: 6 x 13; any other font is taken as the system font's
// 8 x 16). False with *error when the dialog cannot be read or gives no usable size.
bool SplashClientSize(const ResourceSet& set, int* width, int* height, std::string* error);

// The splash of a launcher whose resources are set, in its dialog's client area. Text is drawn with
// the native canvas's 8 x 13 font, not the system font Windows draws string 502 in (splash_text_fit
// measures the texts in that one). False with *error when the dialog or a picture cannot be read.
bool PreviewSplash(const ResourceSet& set, SplashPicture* picture, std::string* error);

}  // namespace qarc
