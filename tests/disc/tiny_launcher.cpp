// tiny_launcher.cpp — the test's own small launcher image.
#include "tests/disc/tiny_launcher.h"

#include <cstring>
#include <string>

#include "tests/support/test_paths.h"
#include "tools/disc/byte_order.h"
#include "tools/disc/picture_resources.h"
#include "tools/disc/string_table.h"
#include "tools/disc/version_resource.h"

namespace disc_testing {
namespace {

// Builds a 32-bit PE image in memory for tests to read and rewrite. ShippedResources gathers
// strings, pictures, icon, dialog and version into a set; TinyLauncher encodes that set as .rsrc,
// places it between a .text and a .reloc of patterned bytes, and appends the symbol bytes.
// TinyLauncherLayout later finds the parts again from the headers, so it relies on the section
// order and symbol size TinyLauncher uses.
constexpr uint32_t kFileAlign = 0x200, kSectionAlign = 0x1000;
constexpr size_t kPe = 0x40, kOptional = kPe + 24, kTable = kOptional + 224;

// Rounds up to a multiple of a: 0x201 with 0x200 gives 0x400, while an exact multiple stays as it
// is.
uint32_t Align(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

void Section(std::vector<uint8_t>* image, int index, const char* name, uint32_t rva, uint32_t size, uint32_t raw,
             uint32_t rawSize) {
    uint8_t* h = &(*image)[kTable + 40 * static_cast<size_t>(index)];
    // The name field holds eight bytes and gets no terminator here; the image's zero fill pads
    // shorter names, so a longer one would run into the size field.
    std::memcpy(h, name, std::strlen(name));
    qarc::SetLe32(h + 8, size);
    qarc::SetLe32(h + 12, rva);
    qarc::SetLe32(h + 16, rawSize);
    qarc::SetLe32(h + 20, raw);
    qarc::SetLe32(h + 36, 0x40000040u);
}

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    // The i >> 8 term keeps the bytes from repeating every 256, as i * 7 alone would: with seed 1,
    // byte 0 is 1 and byte 256 is 2.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return bytes;
}

}  // namespace

qarc::ResourceSet ShippedResources() {
    qarc::StringTable strings = {
        {100, "200,203"},
        {200, "install.exe,setup.q,0"},
        {201, "runlib.dll,libs.q,1"},
        {202, "places.dat,tables.q,1"},
        {203, "langlib.dll,libs.q,1"},
        {500, "Imposible descompactar los ficheros \n. Consulte a su distribuidor."},
        {501, "Imposible ejecutar la instalaci\xF3n.\n Contacte con su distribuidor."},
        {502, "Un momento..."},
        {503, "Tandeo 95 requiere Windows NT versi\xF3n 3.51 o superior."},
        {1000, "0"},
        {59136, "EXT"},
    };
    qarc::ResourceSet set;
    qarc::EncodeStringTable(strings, 0x0409, &set);
    std::vector<uint8_t> logo, banner, group, image;
    std::string problem;
    qarc::BitmapResource(testing_support::ReadFileBytes(testing_support::SourceFile("launcher/resources/logo.bmp")), 73,
                         85, &logo, &problem);
    qarc::BitmapResource(testing_support::ReadFileBytes(testing_support::SourceFile("launcher/resources/banner.bmp")),
                         237, 59, &banner, &problem);
    qarc::IconResources(testing_support::ReadFileBytes(testing_support::SourceFile("launcher/resources/quillon.ico")), 1,
                        &group, &image, &problem);
    set.Set(qarc::kRtBitmap, 132, 0x0409, logo);
    set.Set(qarc::kRtBitmap, 134, 0x0409, banner);
    set.Set(qarc::kRtIcon, 1, 0x0409, image);
    set.Set(qarc::kRtGroupIcon, 128, 0x0409, group);
    // The start screen's template: a pop-up 130 x 100 without controls, 8-point MS Sans Serif.
    std::vector<uint8_t> dialog;
    // The style includes DS_SETFONT (0x40), which is why a point size and a font name must end the
    // template.
    qarc::PutLe32(&dialog, 0x900000C0u);
    qarc::PutLe32(&dialog, 0);
    // In order: control count, x, y, width, height, empty menu, class and title, then point size.
    // The dimensions are dialog units; with this font's 6 x 13 base, 130 * 6 / 4 = 195 and 100 *
    // 13 / 8 = 162 pixels.
    for (uint16_t field : {0, 0, 0, 130, 100, 0, 0, 0, 8}) qarc::PutLe16(&dialog, field);
    for (char c : std::string("MS Sans Serif")) qarc::PutLe16(&dialog, static_cast<uint16_t>(c));
    qarc::PutLe16(&dialog, 0);
    set.Set(5, 102, 0x0409, dialog);
    qarc::VersionResource version;
    version.fileVersion[0] = version.productVersion[0] = 1;
    version.fileVersion[3] = version.productVersion[3] = 1;
    version.strings = {{u"CompanyName", u""},
                       {u"FileDescription", u"QUILLON MFC Application"},
                       {u"FileVersion", u"1, 0, 0, 1"},
                       {u"ProductName", u"QUILLON Application"},
                       {u"ProductVersion", u"1, 0, 0, 1"}};
    set.Set(qarc::kRtVersion, 1, 0x0409, qarc::EncodeVersionResource(version));
    return set;
}

std::vector<uint8_t> TinyLauncher(size_t spareRsrc) {
    const uint32_t textRva = 0x1000, rsrcRva = 0x2000;
    // Resource data entries hold RVAs, not offsets within the section, so the encoder needs the
    // address the section header will state.
    const std::vector<uint8_t> rsrc = qarc::EncodeResourceSection(ShippedResources(), rsrcRva);
    const uint32_t rsrcRaw = Align(static_cast<uint32_t>(rsrc.size() + spareRsrc), kFileAlign);
    // Taken from the padded file size, so resources that grow into the spare room still end before
    // .reloc in memory. With rsrcRaw 0x1400 this is 0x4000.
    const uint32_t relocRva = Align(rsrcRva + rsrcRaw, kSectionAlign);
    const uint32_t textAt = 0x400, rsrcAt = textAt + 0x200, relocAt = rsrcAt + rsrcRaw, symbolsAt = relocAt + 0x200;
    std::vector<uint8_t> image(symbolsAt, 0);
    image[0] = 'M';
    image[1] = 'Z';
    qarc::SetLe32(&image[0x3C], kPe);
    std::memcpy(&image[kPe], "PE\0\0", 4);
    qarc::SetLe16(&image[kPe + 4], 0x14C);   // i386
    qarc::SetLe16(&image[kPe + 6], 3);       // sections
    qarc::SetLe32(&image[kPe + 12], symbolsAt);
    qarc::SetLe32(&image[kPe + 16], 4);      // symbols
    // Must agree with kTable: 96 fixed bytes plus 16 directories of 8 make 224.
    qarc::SetLe16(&image[kPe + 20], 224);
    qarc::SetLe16(&image[kPe + 22], 0x0102);
    qarc::SetLe16(&image[kOptional], 0x10B);
    qarc::SetLe32(&image[kOptional + 16], textRva);  // entry point
    qarc::SetLe32(&image[kOptional + 28], 0x400000);
    qarc::SetLe32(&image[kOptional + 32], kSectionAlign);
    qarc::SetLe32(&image[kOptional + 36], kFileAlign);
    qarc::SetLe16(&image[kOptional + 40], 4);
    qarc::SetLe16(&image[kOptional + 48], 4);
    qarc::SetLe32(&image[kOptional + 56], relocRva + kSectionAlign);
    qarc::SetLe32(&image[kOptional + 60], 0x400);
    qarc::SetLe32(&image[kOptional + 64], 1);  // a checksum, so that the writer must renew it
    qarc::SetLe16(&image[kOptional + 68], 2);  // a windowed program
    qarc::SetLe32(&image[kOptional + 92], 16);
    // Directory 2 (2 * 8 = 16) is the resources; directory 5, at 40, is the base relocations.
    qarc::SetLe32(&image[kOptional + 96 + 16], rsrcRva);
    qarc::SetLe32(&image[kOptional + 96 + 20], static_cast<uint32_t>(rsrc.size()));
    qarc::SetLe32(&image[kOptional + 96 + 40], relocRva);
    qarc::SetLe32(&image[kOptional + 96 + 44], 12);
    Section(&image, 0, ".text", textRva, 0x180, textAt, 0x200);
    Section(&image, 1, ".rsrc", rsrcRva, static_cast<uint32_t>(rsrc.size()), rsrcAt, rsrcRaw);
    Section(&image, 2, ".reloc", relocRva, 12, relocAt, 0x200);
    const std::vector<uint8_t> text = Pattern(0x180, 1), reloc = Pattern(12, 77), symbols = Pattern(4 * 18 + 4, 200);
    std::copy(text.begin(), text.end(), image.begin() + textAt);
    std::copy(rsrc.begin(), rsrc.end(), image.begin() + rsrcAt);
    std::copy(reloc.begin(), reloc.end(), image.begin() + relocAt);
    // The image is exactly symbolsAt bytes long until now, so appending puts the symbols where the
    // file header points.
    image.insert(image.end(), symbols.begin(), symbols.end());
    return image;
}

TinyLayout TinyLauncherLayout(const std::vector<uint8_t>& image) {
    TinyLayout layout{};
    layout.textAt = qarc::Le32(&image[kTable + 20]);
    // The size in the file, 0x200 with padding, not the 0x180 bytes of pattern.
    layout.textSize = qarc::Le32(&image[kTable + 16]);
    layout.rsrcHeader = kTable + 40;
    layout.relocAt = qarc::Le32(&image[kTable + 80 + 20]);
    layout.relocSize = qarc::Le32(&image[kTable + 80 + 16]);
    layout.symbolsAt = qarc::Le32(&image[kPe + 12]);
    // Not recorded in the headers as a byte count, so it must match the length TinyLauncher
    // appends: four 18-byte records and four more bytes, 76.
    layout.symbolsSize = 4 * 18 + 4;
    return layout;
}

}  // namespace disc_testing
