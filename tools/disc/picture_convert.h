// picture_convert.h — any .png or .bmp picture of the wanted size made into a bitmap resource in the
// 16 standard colours the splash draws with: an exact 4-bit bitmap passes through unchanged, every
// other picture is decoded with stb_image and each pixel given the nearest standard colour, or with
// the error spread to its neighbours (Floyd-Steinberg) when dithering is asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qarc {

enum class PictureOutcome { Unchanged, Converted };

// The bitmap resource of the picture file's bytes at width x height pixels, or false with *problem
// (what was found and what is wanted).
bool PictureResource(const std::vector<uint8_t>& file, int width, int height, bool dither, std::vector<uint8_t>* resource,
                     PictureOutcome* outcome, std::string* problem);

// Pixels as red, green, blue bytes, row by row from the top, as a .png file.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace qarc
