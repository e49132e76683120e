// splash_preview.cpp — a pixel canvas for the launcher's splash, reading bitmaps and strings from a
// resource set.
#include "tools/disc/splash_preview.h"

#include <algorithm>

#include "launcher/splash_paint.h"
#include "platform/framework/canvas_font.h"
#include "tools/disc/byte_order.h"
#include "tools/disc/string_table.h"

namespace qarc {
namespace {

// Paints the launcher's splash into a red, green, blue buffer using the resources of a set. The
// client size comes from the start screen dialog, converted from dialog units to pixels.
// PaintSplash then draws through a canvas that decodes bitmaps and looks up strings in the set,
// and both kinds of drawing end in one clipped pixel write. The canvas calls return nothing, so a
// bitmap that fails is remembered as a message and turned into an error after painting.
constexpr uint16_t kDialogType = 5, kStartScreenDialog = 102;
constexpr uint32_t kSetFont = 0x40;

// A bitmap resource decoded to 0xRRGGBB pixels, the top row first: 1, 4 or 8 bits with a palette,
// or 24 bits, uncompressed.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint32_t> colours;
};

// All tests come before the first write to *out, so it is unchanged when the result is false.
bool DecodeDib(const std::vector<uint8_t>& dib, Pixels* out) {
    if (dib.size() < 40) return false;
    const uint64_t header = Le32(&dib[0]);
    const int32_t width = static_cast<int32_t>(Le32(&dib[4])), signedHeight = static_cast<int32_t>(Le32(&dib[8]));
    const uint16_t bits = Le16(&dib[14]);
    const uint32_t compression = Le32(&dib[16]), used = Le32(&dib[32]);
    // The bounds on signedHeight also make it possible to negate it below without overflow.
    if (header < 40 || header > dib.size() || width <= 0 || width > 4096 || signedHeight == 0 ||
        signedHeight < -4096 || signedHeight > 4096 || compression != 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24))
        return false;
    const int height = signedHeight < 0 ? -signedHeight : signedHeight;
    // A count of 0 in the header stands for the full palette, such as 16 colours at 4 bits.
    const uint64_t colours = bits == 24 ? 0 : (used != 0 ? used : uint64_t{1} << bits);
    // Rows are padded to 4 bytes: 5 pixels of 4 bits make 20 bits, and (20 + 31) / 32 * 4 gives 4
    // bytes. The sums are 64-bit so that a huge palette count cannot wrap and pass the size test.
    const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4, pixels = header + 4 * colours;
    if (colours > 256 || pixels + stride * uint64_t(height) > dib.size()) return false;
    out->width = width;
    out->height = height;
    out->colours.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        // A positive height means that the bottom row is stored first, a negative one the top row.
        const size_t fileRow = static_cast<size_t>(signedHeight < 0 ? y : height - 1 - y);
        const uint8_t* row = &dib[static_cast<size_t>(pixels) + fileRow * static_cast<size_t>(stride)];
        for (int x = 0; x < width; ++x) {
            uint32_t colour = 0;
            if (bits == 24) {
                const uint8_t* p = row + 3 * x;
                colour = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
            } else {
                const unsigned bit = static_cast<unsigned>(x) * bits;
                // The leftmost pixel has the highest bits of its byte. At 4 bits, x = 2 starts at
                // bit 8 and shifts byte 1 by 4, its high half; x = 3 starts at bit 12 and shifts
                // by 0, the low half.
                const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // An index beyond a short palette stays black, rather than taking pixel bytes for
                // a colour.
                if (index < colours) {
                    const uint8_t* entry = &dib[header + 4 * index];
                    colour = uint32_t{entry[2]} << 16 | uint32_t{entry[1]} << 8 | entry[0];
                }
            }
            out->colours[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = colour;
        }
    }
    return true;
}

// Borrows both the set and the picture, which must outlive it.
class PixelCanvas : public SplashCanvas {
public:
    PixelCanvas(const ResourceSet& set, SplashPicture* picture) : set_(set), picture_(picture) {}

    // This sizes the buffer that Put clips against, so it has to come before the other drawing
    // calls.
    void FillWhite(int width, int height) override {
        picture_->width = width;
        picture_->height = height;
        picture_->rgb.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0xFF);
    }

    // Nearest pixel, as StretchBlt's default mode (BLACKONWHITE) does for a colour picture.
    void StretchBitmap(int bitmapId, const SplashRect& to, int sourceWidth, int sourceHeight) override {
        const ResourceItem* item = set_.Find(kRtBitmap, static_cast<uint16_t>(bitmapId));
        Pixels source;
        if (item == nullptr || !DecodeDib(item->data, &source) || to.width <= 0 || to.height <= 0) {
            // Painting carries on after this, and a later failure replaces the message.
            problem_ = "bitmap " + std::to_string(bitmapId) + " cannot be read";
            return;
        }
        for (int y = 0; y < to.height; ++y)
            for (int x = 0; x < to.width; ++x) {
                // The source size is the caller's, not the bitmap's, hence the test below.
                // Stretching 100 columns to 150 maps x = 149 to 149 * 100 / 150 = 99, the last
                // one.
                const int sx = x * sourceWidth / to.width, sy = y * sourceHeight / to.height;
                if (sx >= source.width || sy >= source.height) continue;
                Put(to.x + x, to.y + y, source.colours[static_cast<size_t>(sy) * static_cast<size_t>(source.width) +
                                                       static_cast<size_t>(sx)]);
            }
    }

    // Characters run to the right from x in steps of the font's width, without wrapping. An id
    // with no string draws nothing.
    void Text(int x, int y, int stringId) override {
        StringTable strings;
        std::string error;
        DecodeStringTable(set_, &strings, &error);
        const auto text = strings.find(static_cast<uint16_t>(stringId));
        if (text == strings.end()) return;
        for (size_t i = 0; i < text->second.size(); ++i) {
            unsigned char ch = static_cast<unsigned char>(text->second[i]);
            if (ch < framework::kCanvasFontFirst) ch = '?';
            const unsigned char* glyph = framework::kCanvasFontGlyphs[ch - framework::kCanvasFontFirst];
            // Clear bits are painted white, so each character's cell covers what was beneath it.
            // The 0x80 bit is the left column.
            for (int row = 0; row < framework::kCanvasFontHeight; ++row)
                for (int col = 0; col < framework::kCanvasFontWidth; ++col)
                    Put(x + static_cast<int>(i) * framework::kCanvasFontWidth + col, y + row,
                        (glyph[row] & (0x80u >> col)) ? 0x000000 : 0xFFFFFF);
        }
    }

    const std::string& problem() const { return problem_; }

private:
    // Drops pixels outside the picture, so callers may draw over its edges.
    void Put(int x, int y, uint32_t colour) {
        if (x < 0 || y < 0 || x >= picture_->width || y >= picture_->height) return;
        uint8_t* p = &picture_->rgb[(static_cast<size_t>(y) * static_cast<size_t>(picture_->width) + static_cast<size_t>(x)) * 3];
        p[0] = static_cast<uint8_t>(colour >> 16);
        p[1] = static_cast<uint8_t>(colour >> 8);
        p[2] = static_cast<uint8_t>(colour);
    }

    const ResourceSet& set_;
    SplashPicture* picture_;
    std::string problem_;
};

}  // namespace

bool SplashClientSize(const ResourceSet& set, int* width, int* height, std::string* error) {
    const ResourceItem* dialog = set.Find(kDialogType, kStartScreenDialog);
    // The fixed part of a classic dialog template is 18 bytes. 0xFFFF in its second word marks the
    // extended form, which is laid out differently.
    if (dialog == nullptr || dialog->data.size() < 18 || Le16(&dialog->data[2]) == 0xFFFF) {
        *error = "the launcher has no start screen dialog (5/102) of the classic form";
        return false;
    }
    const std::vector<uint8_t>& d = dialog->data;
    const uint32_t style = Le32(&d[0]);
    const int cx = Le16(&d[14]), cy = Le16(&d[16]);
    // After the header: menu, class and title, each a 0xFFFF-led ordinal or a UTF-16 text; then the font.
    size_t at = 18;
    // An ordinal takes 4 bytes, and an empty text is a lone zero word. Three empty fields
    // therefore put the font at 18 + 6 = 24.
    for (int field = 0; field < 3 && at + 2 <= d.size(); ++field) {
        if (Le16(&d[at]) == 0xFFFF) {
            at += 4;
            continue;
        }
        while (at + 2 <= d.size() && Le16(&d[at]) != 0) at += 2;
        at += 2;
    }
    int baseX = 8, baseY = 16;  // the system font's
    if ((style & kSetFont) != 0 && at + 2 <= d.size()) {
        const int points = Le16(&d[at]);
        std::u16string face;
        for (size_t i = at + 2; i + 2 <= d.size() && Le16(&d[i]) != 0; i += 2) face.push_back(static_cast<char16_t>(Le16(&d[i])));
        // Dialog units are a quarter of the base width and an eighth of the base height. A 200 x
        // 100 dialog becomes 300 x 162 pixels with this font, the fraction dropped, and 400 x 200
        // with the default.
        if (face == u"MS Sans Serif" && points == 8) {
            baseX = 6;
            baseY = 13;
        }
    }
    *width = cx * baseX / 4;
    *height = cy * baseY / 8;
    // Both outputs are already written here, so callers must go by the result and not by the
    // values.
    if (*width <= 0 || *height <= 0 || *width > 4096 || *height > 4096) {
        *error = "the start screen dialog has no usable size";
        return false;
    }
    return true;
}

// If the size cannot be read, the picture is left alone; if a bitmap fails, it may be partly
// painted.
bool PreviewSplash(const ResourceSet& set, SplashPicture* picture, std::string* error) {
    int width = 0, height = 0;
    if (!SplashClientSize(set, &width, &height, error)) return false;
    PixelCanvas canvas(set, picture);
    PaintSplash(canvas, width, height);
    if (!canvas.problem().empty()) {
        *error = canvas.problem();
        return false;
    }
    return true;
}

}  // namespace qarc
