// image.cpp — .bmp reading and writing for the software canvas.
#include "platform/framework/posix/image.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace framework {
namespace {

// Converts between .bmp bytes and the canvas's Image. Fields are put together and taken apart byte
// by byte in little-endian order, so alignment and the host's byte order do not matter. DecodeBmp
// checks the header, palette and pixel area against the buffer before it reads a pixel, and
// replaces the caller's image only on success. WriteBmp produces 24-bit files with the bottom row
// first.
uint32_t Le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void Put16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void Put32(unsigned char* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

}  // namespace

bool DecodeBmp(const unsigned char* bytes, size_t size, Image* image) {
    // 54 bytes are the 14-byte file header plus the 40-byte info header, so the fixed fields read
    // below lie inside the buffer.
    if (size < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    uint32_t pixelOffset = Le32(bytes + 10);
    uint32_t headerSize = Le32(bytes + 14);
    int32_t width = static_cast<int32_t>(Le32(bytes + 18));
    int32_t rawHeight = static_cast<int32_t>(Le32(bytes + 22));
    uint16_t bits = Le16(bytes + 28);
    uint32_t compression = Le32(bytes + 30);
    uint32_t coloursUsed = Le32(bytes + 46);
    // The bounds keep the size arithmetic below small, and also rule out the one negative height
    // that could not be negated.
    if (compression != 0 || width <= 0 || rawHeight == 0 || width > 16384 || rawHeight > 16384 || rawHeight < -16384)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
    // A negative height marks a file whose rows are stored from the top; otherwise the bottom row
    // comes first.
    bool topDown = rawHeight < 0;
    int32_t height = topDown ? -rawHeight : rawHeight;
    // Zero colours used stands for a full palette, for instance 16 entries at 4 bits.
    uint32_t paletteCount = bits <= 8 ? (coloursUsed != 0 ? coloursUsed : 1u << bits) : 0;
    size_t paletteAt = 14 + static_cast<size_t>(headerSize);
    // The count is tested first, so the multiplication by 4 cannot wrap.
    if (paletteCount > 256 || paletteAt + paletteCount * 4 > size) return false;
    // Rows are padded to whole 4-byte units: 5 pixels at 24 bits are 15 bytes, stored as 16.
    size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    // The offset is tested first, so the subtraction cannot wrap below zero.
    if (pixelOffset > size || stride * static_cast<size_t>(height) > size - pixelOffset) return false;

    Image out(width, height, 0);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = bytes + pixelOffset + stride * static_cast<size_t>(topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t index = 0;
            if (bits == 24) {
                out.At(x, y) = static_cast<uint32_t>(row[3 * x + 2]) << 16 | static_cast<uint32_t>(row[3 * x + 1]) << 8 |
                               row[3 * x];
                continue;
            }
            if (bits == 8) index = row[x];
            // The left pixel of each pair sits in the high four bits.
            if (bits == 4) index = (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
            // The leftmost pixel is bit 7: x = 10 reads bit 5 of byte 1.
            if (bits == 1) index = (row[x / 8] >> (7 - x % 8)) & 1;
            // A file may carry fewer colours than its bit depth can index; such pixels take entry
            // 0 instead of reading past the checked palette.
            if (index >= paletteCount) index = 0;
            // Entries are four bytes: blue, green, red and one that is ignored.
            const unsigned char* entry = bytes + paletteAt + 4 * index;
            out.At(x, y) = static_cast<uint32_t>(entry[2]) << 16 | static_cast<uint32_t>(entry[1]) << 8 | entry[0];
        }
    }
    *image = std::move(out);
    return true;
}

bool WriteBmp(const Image& image, const char* path) {
    size_t stride = ((static_cast<size_t>(image.width) * 3 + 3) / 4) * 4;
    size_t pixelBytes = stride * static_cast<size_t>(image.height);
    // Zero filling also supplies the row padding and the header fields not set below, among them
    // compression, where 0 means uncompressed.
    std::vector<unsigned char> file(54 + pixelBytes, 0);
    unsigned char* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    Put32(h + 2, static_cast<uint32_t>(file.size()));
    Put32(h + 10, 54);
    Put32(h + 14, 40);
    Put32(h + 18, static_cast<uint32_t>(image.width));
    Put32(h + 22, static_cast<uint32_t>(image.height));
    Put16(h + 26, 1);
    Put16(h + 28, 24);
    Put32(h + 34, static_cast<uint32_t>(pixelBytes));
    for (int y = 0; y < image.height; ++y) {
        // The height is written as positive, so image row 0 goes last in the file.
        unsigned char* row = h + 54 + stride * static_cast<size_t>(image.height - 1 - y);
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = image.At(x, y);
            row[3 * x] = static_cast<unsigned char>(p);
            row[3 * x + 1] = static_cast<unsigned char>(p >> 8);
            row[3 * x + 2] = static_cast<unsigned char>(p >> 16);
        }
    }
    // Written beside the target and renamed, so a reader never sees half a picture.
    std::string temporary = std::string(path) + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // Closing comes first in the expression, so the file is closed even after a short write, and
    // an error that appears only when buffers are flushed still counts.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(temporary.c_str(), path) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace framework
