// splash_layout.h — where the splash puts its parts: the client area is a grid of 20 by 20 cells
// (integer division), the banner and the logo are placed on the grid, the text at a fixed pixel.
#pragma once

struct SplashRect {
    int x, y, width, height;
};

struct SplashLayout {
    int cellWidth, cellHeight;
    SplashRect banner;  // bitmap 134, all of its 237 x 59 pixels
    SplashRect logo;    // bitmap 132, its top-left 72 x 84 pixels
    int textX, textY;   // string 502
};

constexpr int kBannerSourceWidth = 237, kBannerSourceHeight = 59;
constexpr int kLogoSourceWidth = 72, kLogoSourceHeight = 84;

inline SplashLayout ComputeSplashLayout(int left, int top, int right, int bottom) {
    const int ux = (right - left) / 20, uy = (bottom - top) / 20;
    return SplashLayout{ux, uy, {2 * ux, 13 * uy, 16 * ux, 4 * uy}, {ux, uy, 8 * ux, 10 * uy}, 77, 6};
}
