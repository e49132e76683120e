// image.h — the software canvas: 24-bit pixels in rows, read from and written as .bmp files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace framework {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, row by row from the top

    Image() = default;
    Image(int w, int h, uint32_t colour) : width(w), height(h), pixels(static_cast<size_t>(w) * h, colour) {}
    uint32_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Decodes an uncompressed .bmp file of 1, 4, 8 or 24 bits per pixel; false for anything else.
bool DecodeBmp(const unsigned char* bytes, size_t size, Image* image);
// Writes image as a 24-bit .bmp file.
bool WriteBmp(const Image& image, const char* path);

}  // namespace framework
