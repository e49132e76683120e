// splash_paint.h — the start screen's picture, in the order the launcher paints it: a white ground,
// the banner and the logo stretched onto the window's grid, then the waiting text. The painting is a
// function of a canvas that finds the resources by id, so that the dialog (on its paint contexts)
// and qarc's preview (on pixels, from a disc's resources) draw the same screen.
#pragma once

#include "launcher/splash_layout.h"

// The resources the splash shows.
constexpr int kSplashLogoId = 132, kSplashBannerId = 134, kSplashTextId = 502;

class SplashCanvas {
public:
    virtual ~SplashCanvas() = default;
    virtual void FillWhite(int width, int height) = 0;
    // Bitmap bitmapId's top-left sourceWidth x sourceHeight pixels stretched onto to.
    virtual void StretchBitmap(int bitmapId, const SplashRect& to, int sourceWidth, int sourceHeight) = 0;
    // String stringId at (x, y), in the context's default font, black on white.
    virtual void Text(int x, int y, int stringId) = 0;
};

// Paints the splash of a client area width x height pixels.
void PaintSplash(SplashCanvas& canvas, int width, int height);
