// splash_text_fit.cpp — the splash painted onto a canvas that only notes where each text goes, so
// that the room a text gets is the one the dialog and the preview give it.
#include "tools/disc/splash_text_fit.h"

#include <algorithm>

#include "launcher/splash_paint.h"
#include "tools/disc/splash_preview.h"
#include "tools/disc/system_font_widths.h"

namespace qarc {
namespace {

class TextPlaces : public SplashCanvas {
public:
    struct Place {
        int x, y, stringId;
    };

    void FillWhite(int, int) override {}
    void StretchBitmap(int, const SplashRect&, int, int) override {}
    void Text(int x, int y, int stringId) override { places.push_back({x, y, stringId}); }

    std::vector<Place> places;
};

}  // namespace

int SystemFontTextWidth(const std::string& cp1252) {
    int width = 0;
    for (const char ch : cp1252) width += kSystemFontWidths[static_cast<unsigned char>(ch)];
    return width;
}

std::vector<CutSplashText> TextsTheSplashCuts(const StringTable& strings, int clientWidth, int clientHeight) {
    TextPlaces canvas;
    PaintSplash(canvas, clientWidth, clientHeight);
    std::vector<CutSplashText> cut;
    for (const TextPlaces::Place& place : canvas.places) {
        const auto text = strings.find(static_cast<uint16_t>(place.stringId));
        if (text == strings.end()) continue;
        const int width = SystemFontTextWidth(text->second), room = std::max(0, clientWidth - place.x);
        if (width > room) cut.push_back({place.stringId, text->second, width, place.x, room});
    }
    return cut;
}

bool TextsTheSplashCuts(const ResourceSet& set, std::vector<CutSplashText>* cut, std::string* error) {
    int width = 0, height = 0;
    StringTable strings;
    if (!SplashClientSize(set, &width, &height, error) || !DecodeStringTable(set, &strings, error)) return false;
    *cut = TextsTheSplashCuts(strings, width, height);
    return true;
}

}  // namespace qarc
