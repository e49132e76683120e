// canvas_font.h — the fixed-width bitmap font of the software canvas.
#pragma once

namespace framework {

constexpr int kCanvasFontWidth = 8;
constexpr int kCanvasFontHeight = 13;
constexpr int kCanvasFontFirst = 32;  // glyphs exist for the bytes 32 to 255

extern const unsigned char kCanvasFontGlyphs[256 - kCanvasFontFirst][kCanvasFontHeight];

}  // namespace framework
