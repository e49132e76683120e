// picture_convert.cpp — pictures decoded, mapped to the standard palette, and written as 4-bit DIBs.
#include "tools/disc/picture_convert.h"

#include <algorithm>

#include "tools/disc/byte_order.h"
#include "tools/disc/picture_resources.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace qarc {
namespace {

struct Colour {
    int red, green, blue;
};

// The 16 standard colours, in the order the palette of a converted bitmap lists them.
constexpr Colour kStandard[16] = {
    {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00},
    {0x00, 0x00, 0x80}, {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0xC0, 0xC0, 0xC0},
    {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
    {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
};

int Nearest(int red, int green, int blue) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        const long dr = red - kStandard[i].red, dg = green - kStandard[i].green, db = blue - kStandard[i].blue;
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Palette indices of rgb (top row first), nearest colour or error-diffused.
// Not inlined: inlined into PictureResource, GCC 12 warns falsely (free-nonheap-object) of its
// error buffer's release.
[[gnu::noinline]] std::vector<uint8_t> Indices(int width, int height, const uint8_t* rgb, bool dither) {
    std::vector<uint8_t> indices(static_cast<size_t>(width) * static_cast<size_t>(height));
    // The error carried to the current and the next row, per channel, in 1/16ths.
    std::vector<int> current(static_cast<size_t>(width + 2) * 3, 0), next(current.size(), 0);
    for (int y = 0; y < height; ++y) {
        std::fill(next.begin(), next.end(), 0);
        for (int x = 0; x < width; ++x) {
            const uint8_t* pixel = rgb + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
            int wanted[3];
            for (int c = 0; c < 3; ++c) {
                const int carried = dither ? current[static_cast<size_t>(x + 1) * 3 + static_cast<size_t>(c)] / 16 : 0;
                wanted[c] = std::clamp(pixel[c] + carried, 0, 255);
            }
            const int index = Nearest(wanted[0], wanted[1], wanted[2]);
            indices[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = static_cast<uint8_t>(index);
            if (!dither) continue;
            const int got[3] = {kStandard[index].red, kStandard[index].green, kStandard[index].blue};
            for (int c = 0; c < 3; ++c) {
                const int error = wanted[c] - got[c];
                const size_t at = static_cast<size_t>(x + 1) * 3 + static_cast<size_t>(c);
                current[at + 3] += error * 7;
                next[at - 3] += error * 3;
                next[at] += error * 5;
                next[at + 3] += error * 1;
            }
        }
        std::swap(current, next);
    }
    return indices;
}

// A DIB of 4 bits per pixel in the standard palette: the header, the 16 colours, the rows bottom up.
std::vector<uint8_t> FourBitDib(int width, int height, const std::vector<uint8_t>& indices) {
    const size_t stride = (static_cast<size_t>(width) * 4 + 31) / 32 * 4;
    std::vector<uint8_t> dib;
    PutLe32(&dib, 40);
    PutLe32(&dib, static_cast<uint32_t>(width));
    PutLe32(&dib, static_cast<uint32_t>(height));
    PutLe16(&dib, 1);
    PutLe16(&dib, 4);
    PutLe32(&dib, 0);  // uncompressed
    PutLe32(&dib, static_cast<uint32_t>(stride * static_cast<size_t>(height)));
    PutLe32(&dib, 0);
    PutLe32(&dib, 0);
    PutLe32(&dib, 16);
    PutLe32(&dib, 16);
    for (const Colour& colour : kStandard) {
        dib.push_back(static_cast<uint8_t>(colour.blue));
        dib.push_back(static_cast<uint8_t>(colour.green));
        dib.push_back(static_cast<uint8_t>(colour.red));
        dib.push_back(0);
    }
    for (int y = height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < width; ++x) {
            const uint8_t index = indices[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            row[static_cast<size_t>(x) / 2] |= static_cast<uint8_t>((x % 2 == 0) ? index << 4 : index);
        }
        dib.insert(dib.end(), row.begin(), row.end());
    }
    return dib;
}

std::string Size(long width, long height) { return std::to_string(width) + " x " + std::to_string(height); }

// A PNG file without its empty IDAT chunks, which carry no image bytes: the image decoder copies an
// empty first IDAT into its data buffer before it has made one, a copy of 0 bytes to a null pointer,
// which is undefined behaviour (found by fuzzing). Any other file, or one whose chunks run past its
// end, is given back as it is, for the decoder to judge.
std::vector<uint8_t> WithoutEmptyDataChunks(const std::vector<uint8_t>& file) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || !std::equal(kSignature, kSignature + 8, file.begin())) return file;
    std::vector<uint8_t> kept(file.begin(), file.begin() + 8);
    size_t at = 8;
    while (file.size() - at >= 12) {
        const uint64_t length = uint64_t(file[at]) << 24 | uint64_t(file[at + 1]) << 16 | uint64_t(file[at + 2]) << 8 | file[at + 3];
        if (length > file.size() - at - 12) break;
        const bool emptyData = length == 0 && std::equal(file.begin() + long(at) + 4, file.begin() + long(at) + 8, "IDAT");
        if (!emptyData) kept.insert(kept.end(), file.begin() + long(at), file.begin() + long(at + 12 + length));
        at += 12 + size_t(length);
    }
    kept.insert(kept.end(), file.begin() + long(at), file.end());
    return kept;
}

}  // namespace

bool PictureResource(const std::vector<uint8_t>& file, int width, int height, bool dither, std::vector<uint8_t>* resource,
                     PictureOutcome* outcome, std::string* problem) {
    std::string exactProblem;
    if (BitmapResource(file, width, height, resource, &exactProblem)) {
        *outcome = PictureOutcome::Unchanged;
        return true;
    }
    if (file.size() > static_cast<size_t>(INT32_MAX)) {
        *problem = "is too large";
        return false;
    }
    const std::vector<uint8_t> decodable = WithoutEmptyDataChunks(file);
    const auto* bytes = reinterpret_cast<const stbi_uc*>(decodable.data());
    const int length = static_cast<int>(decodable.size());
    int foundWidth = 0, foundHeight = 0, channels = 0;
    // The size first: a picture of another size is refused before it is decoded.
    if (!stbi_info_from_memory(bytes, length, &foundWidth, &foundHeight, &channels)) {
        const bool bmp = file.size() >= 2 && file[0] == 'B' && file[1] == 'M';
        *problem = bmp ? exactProblem : "is neither a .png nor a .bmp file";
        return false;
    }
    if (foundWidth != width || foundHeight != height) {
        *problem = "is " + Size(foundWidth, foundHeight) + " pixels; " + Size(width, height) + " are wanted";
        return false;
    }
    stbi_uc* rgb = stbi_load_from_memory(bytes, length, &foundWidth, &foundHeight, &channels, 3);
    if (rgb == nullptr || foundWidth != width || foundHeight != height) {
        *problem = std::string("cannot be decoded (") + (stbi_failure_reason() ? stbi_failure_reason() : "damaged") + ")";
        stbi_image_free(rgb);
        return false;
    }
    *resource = FourBitDib(width, height, Indices(width, height, rgb, dither));
    stbi_image_free(rgb);
    *outcome = PictureOutcome::Converted;
    return true;
}

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &png, width, height, 3, rgb.data(), width * 3);
    return png;
}

}  // namespace qarc
