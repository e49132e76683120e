// splash_paint.cpp — the splash's painting steps.
#include "launcher/splash_paint.h"

void PaintSplash(SplashCanvas& canvas, int width, int height) {
    const SplashLayout layout = ComputeSplashLayout(0, 0, width, height);
    canvas.FillWhite(width, height);
    canvas.StretchBitmap(kSplashBannerId, layout.banner, kBannerSourceWidth, kBannerSourceHeight);
    canvas.StretchBitmap(kSplashLogoId, layout.logo, kLogoSourceWidth, kLogoSourceHeight);
    canvas.Text(layout.textX, layout.textY, kSplashTextId);
}
