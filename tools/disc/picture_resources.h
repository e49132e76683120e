// picture_resources.h — the launcher's pictures from .bmp and .ico files, checked against what the
// splash draws: uncompressed bitmaps of 4 bits per pixel with the 16 standard colours, and an icon
// of one 32 x 32 image in 16 colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qarc {

// The bitmap resource of a .bmp file's bytes (the file without its 14-byte file header), when the
// file is width x height pixels in the required format; else false with *problem, which says what
// was found and what is wanted.
bool BitmapResource(const std::vector<uint8_t>& file, int width, int height, std::vector<uint8_t>* resource,
                    std::string* problem);

// The icon group and its one image of a .ico file's bytes; false with *problem as above.
// imageId is the id the group names its image by.
bool IconResources(const std::vector<uint8_t>& file, uint16_t imageId, std::vector<uint8_t>* group,
                   std::vector<uint8_t>* image, std::string* problem);

}  // namespace qarc
