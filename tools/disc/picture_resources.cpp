// picture_resources.cpp — .bmp and .ico files checked and turned into resources.
#include "tools/disc/picture_resources.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tools/disc/byte_order.h"

namespace qarc {
namespace {

constexpr size_t kFileHeader = 14, kInfoHeader = 40;

// The 16 colours of the standard palette, as 0xRRGGBB.
constexpr uint32_t kStandardColours[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

std::string Size(long width, long height) { return std::to_string(width) + " x " + std::to_string(height); }

// Checks a device-independent bitmap at dib (size bytes): its header, 4 bits per pixel, no
// compression, the standard colours and pixelBytes within size. rowsHeight: the rows its header
// gives (an icon's counts the mask too).
bool CheckDib(const uint8_t* dib, size_t size, long width, long rowsHeight, size_t pixelBytes, std::string* problem) {
    if (size < kInfoHeader || Le32(dib) < kInfoHeader) {
        *problem = "has no bitmap information header";
        return false;
    }
    // The header's size is where the palette begins; sums with it are made in 64 bits, so that a
    // size near 4 GiB cannot wrap a 32-bit size_t back into the file.
    const uint64_t palette = Le32(dib);
    if (palette > size) {
        *problem = "is cut short: its information header runs past the end of the file";
        return false;
    }
    const long foundWidth = static_cast<int32_t>(Le32(dib + 4));
    const long foundHeight = std::labs(static_cast<int32_t>(Le32(dib + 8)));
    const uint16_t bits = Le16(dib + 14);
    const uint32_t compression = Le32(dib + 16), used = Le32(dib + 32);
    if (foundWidth != width || foundHeight != rowsHeight) {
        *problem = "is " + Size(foundWidth, foundHeight) + " pixels; " + Size(width, rowsHeight) + " are wanted";
        return false;
    }
    if (bits != 4 || compression != 0) {
        *problem = "has " + std::to_string(bits) + " bits per pixel" + (compression != 0 ? ", compressed" : "") +
                   "; 4 bits per pixel, uncompressed, are wanted";
        return false;
    }
    const uint64_t colours = used == 0 ? 16 : used;
    if (colours != 16 || palette + 4 * colours > size) {
        *problem = "has a palette of " + std::to_string(colours) + " colours; the 16 standard colours are wanted";
        return false;
    }
    std::vector<uint32_t> found;
    for (size_t i = 0; i < 16; ++i) {
        const uint8_t* entry = dib + palette + 4 * i;
        found.push_back(uint32_t{entry[2]} << 16 | uint32_t{entry[1]} << 8 | entry[0]);
    }
    for (uint32_t colour : kStandardColours) {
        if (std::find(found.begin(), found.end(), colour) == found.end()) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(colour));
            *problem = std::string("lacks the standard colour #") + hex + " in its palette; the 16 standard colours are wanted";
            return false;
        }
    }
    if (palette + 64 + uint64_t{pixelBytes} > size) {
        *problem = "is cut short: its pixels run past the end of the file";
        return false;
    }
    return true;
}

}  // namespace

bool BitmapResource(const std::vector<uint8_t>& file, int width, int height, std::vector<uint8_t>* resource,
                    std::string* problem) {
    if (file.size() < kFileHeader + kInfoHeader || file[0] != 'B' || file[1] != 'M') {
        *problem = "is not a .bmp file";
        return false;
    }
    const uint8_t* dib = &file[kFileHeader];
    const size_t stride = (static_cast<size_t>(width) * 4 + 31) / 32 * 4;
    if (!CheckDib(dib, file.size() - kFileHeader, width, height, stride * static_cast<size_t>(height), problem))
        return false;
    // A bitmap resource has no offset of its pixels: the system takes them right after the palette.
    if (Le32(&file[10]) != kFileHeader + Le32(dib) + 64) {
        *problem = "has a gap between its palette and its pixels, which a bitmap resource cannot hold";
        return false;
    }
    resource->assign(file.begin() + kFileHeader, file.end());
    return true;
}

bool IconResources(const std::vector<uint8_t>& file, uint16_t imageId, std::vector<uint8_t>* group,
                   std::vector<uint8_t>* image, std::string* problem) {
    if (file.size() < 6 + 16 || Le16(&file[0]) != 0 || Le16(&file[2]) != 1) {
        *problem = "is not a .ico file";
        return false;
    }
    const uint16_t count = Le16(&file[4]);
    if (count != 1) {
        *problem = "holds " + std::to_string(count) + " images; one image of 32 x 32 pixels in 16 colours is wanted";
        return false;
    }
    const uint8_t* entry = &file[6];
    const size_t size = Le32(entry + 8), offset = Le32(entry + 12);
    if (offset > file.size() || size > file.size() - offset) {
        *problem = "is cut short: its image runs past the end of the file";
        return false;
    }
    // 32 rows of 4-bit colours, then the 32 rows of the 1-bit mask.
    if (!CheckDib(&file[offset], size, 32, 64, 32 * 16 + 32 * 4, problem)) {
        if (problem->find(" pixels; ") != std::string::npos) {
            const long w = static_cast<int32_t>(Le32(&file[offset + 4]));
            const long h = std::labs(static_cast<int32_t>(Le32(&file[offset + 8]))) / 2;
            *problem = "has an image of " + Size(w, h) + " pixels; 32 x 32 are wanted";
        }
        return false;
    }
    image->assign(file.begin() + static_cast<long>(offset), file.begin() + static_cast<long>(offset + size));
    group->clear();
    PutLe16(group, 0);
    PutLe16(group, 1);
    PutLe16(group, 1);
    group->insert(group->end(), entry, entry + 4);  // width, height, colours, reserved
    PutLe16(group, 1);                              // planes
    PutLe16(group, 4);                              // bits per pixel
    PutLe32(group, static_cast<uint32_t>(size));
    PutLe16(group, imageId);
    return true;
}

}  // namespace qarc
