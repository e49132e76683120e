// system_font_widths.h - printed by tools/disc/measure_system_font_win32.cpp; do not edit.
// The advance in pixels of each code page 1252 character in the font a paint context draws
// with when none is selected (the stock system font), which is the font of the splash's text.
// Measured under Wine 8.0, whose stock system font is a font of its own choosing drawn
// at the height and average width of Windows' one (the face it reports is below): a stand-in.
// Figures measured by the same program on a real Windows machine would replace these.
// Face "Liberation Sans", 96 dpi, height 16, average width 7, maximum width 13, overhang 0;
// GetCharWidth32A per character, the same in a new context's default font and equal to each
// character's GetTextExtentPoint32A; whole texts measured
// by GetTextExtentPoint32A as the sum of their characters:
//   13 characters: 83 pixels
//   30 characters: 159 pixels
//   35 characters: 211 pixels
//   19 characters: 114 pixels
//   40 characters: 290 pixels
#pragma once

namespace qarc {

constexpr int kSystemFontHeight = 16;

constexpr unsigned char kSystemFontWidths[256] = {
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // 0x00
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // 0x10
     4,  4,  6,  7,  7, 10,  8,  3,  4,  4,  4,  7,  4,  4,  4,  4,  // 0x20
     7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  4,  4,  7,  7,  7,  7,  // 0x30
    11,  8,  8,  8,  8,  7,  7,  9,  8,  4,  7,  8,  7, 10,  8,  9,  // 0x40
     7,  9,  8,  7,  7,  8,  7, 11,  7,  7,  7,  4,  4,  4,  7,  7,  // 0x50
     4,  7,  7,  7,  7,  7,  4,  7,  7,  4,  4,  7,  4, 10,  7,  7,  // 0x60
     7,  7,  4,  7,  4,  7,  7,  9,  7,  7,  6,  4,  4,  4,  7,  4,  // 0x70
     7,  4,  4,  7,  6, 11,  7,  7,  4, 11,  7,  4, 11,  4,  7,  4,  // 0x80
     4,  4,  4,  6,  6,  4,  7, 11,  4, 11,  7,  4, 11,  4,  6,  7,  // 0x90
     4,  4,  7,  7,  7,  7,  4,  7,  4,  8,  4,  7,  7,  4,  8,  7,  // 0xA0
     5,  7,  4,  4,  4,  7,  7,  4,  4,  4,  4,  7, 10, 10, 10,  7,  // 0xB0
     8,  8,  8,  8,  8,  8, 11,  8,  7,  7,  7,  7,  4,  4,  4,  4,  // 0xC0
     8,  8,  9,  9,  9,  9,  9,  7,  9,  8,  8,  8,  8,  7,  7,  7,  // 0xD0
     7,  7,  7,  7,  7,  7, 10,  7,  7,  7,  7,  7,  4,  4,  4,  4,  // 0xE0
     7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  // 0xF0
};

}  // namespace qarc
