// disc_launcher_posix.cpp — the native launcher with its resources taken from a disc's Windows
// program, for the tests: the product build away from Windows has its resources compiled in, so
// this one reads the string table, the bitmaps, the icon, the dialog template and the version that
// qarc disc wrote into the program named by QUILLON_DISC_PROGRAM, and registers them instead.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/launcher_app.h"
#include "platform/framework/resource_module.h"
#include "tools/disc/byte_order.h"
#include "tools/disc/disc_plan.h"
#include "tools/disc/pe_image.h"
#include "tools/disc/string_table.h"
#include "tools/disc/version_resource.h"

namespace {

// Builds the framework's resource tables while static objects are being constructed, before main
// runs. Load parses the program image, converts its resources into the framework's records and
// registers them as one module; Registration calls it with the path from the environment. The
// module points into the containers of g_disc, which own the text and bytes, so they must not
// change after registration. A failure to read the image or its string table ends the process.
struct DiscResources {
    std::vector<std::string> texts;
    std::vector<framework::StringResource> strings;
    std::vector<std::vector<uint8_t>> files;  // .bmp and .ico files made from the resources
    std::vector<framework::BinaryResource> bitmaps, icons;
    std::string face;
    std::vector<framework::DialogResource> dialogs;
    std::vector<std::string> versionTexts;
    std::vector<framework::VersionString> versionStrings;
    framework::ResourceModule module{};
};

// Must stay above g_registration: objects in one source file are constructed in order of
// definition, and Load fills this one.
DiscResources g_disc;

[[noreturn]] void Fail(const std::string& text) {
    std::fprintf(stderr, "disc_launcher: %s\n", text.c_str());
    std::exit(4);
}

std::string Narrow(const std::u16string& text) { return qarc::Utf16ToCp1252(text); }

// A bitmap resource is a .bmp file without its 14-byte file header.
std::vector<uint8_t> BitmapFile(const std::vector<uint8_t>& dib) {
    std::vector<uint8_t> file;
    qarc::PutLe16(&file, 0x4D42);
    qarc::PutLe32(&file, static_cast<uint32_t>(14 + dib.size()));
    qarc::PutLe32(&file, 0);
    // The colour count is the 4-byte field at offset 32, hence the check for 36 bytes. Zero is
    // taken as 16, the full palette of a 4-bit bitmap: with a 40-byte header the pixels then start
    // at 14 + 40 + 64 = 118.
    const uint32_t colours = dib.size() >= 36 && qarc::Le32(&dib[32]) != 0 ? qarc::Le32(&dib[32]) : 16;
    qarc::PutLe32(&file, 14 + qarc::Le32(dib.data()) + 4 * colours);
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

void Load(const char* path) {
    std::vector<uint8_t> bytes;
    std::string error;
    qarc::PeImage image;
    qarc::ResourceSet set;
    qarc::StringTable table;
    if (!qarc::ReadWholeFile(path, size_t{64} << 20, &bytes, &error) || !image.Parse(std::move(bytes), &error) ||
        !image.ReadResources(&set, &error) || !qarc::DecodeStringTable(set, &table, &error))
        Fail(std::string(path) + ": " + error);
    DiscResources& d = g_disc;
    d.texts.reserve(table.size());
    for (const auto& [id, text] : table) d.texts.push_back(text);
    size_t i = 0;
    // Pointers are taken only once all texts are in place, since a growing vector can move the
    // characters of short strings. Both loops walk the same table, so i stays in step with the
    // ids.
    for (const auto& entry : table) d.strings.push_back({entry.first, d.texts[i++].c_str()});
    d.files.reserve(set.items().size());
    for (const qarc::ResourceItem& item : set.items()) {
        if (item.type == qarc::ResourceId::Number(qarc::kRtBitmap) && item.name.text.empty()) {
            d.files.push_back(BitmapFile(item.data));
            d.bitmaps.push_back({item.name.number, d.files.back().data(), d.files.back().size()});
        }
        // 20 bytes are the 6-byte group header and one 14-byte entry, whose last field, at offset
        // 18, is the id of the icon image. Only this first entry is looked up.
        if (item.type == qarc::ResourceId::Number(qarc::kRtGroupIcon) && item.data.size() >= 20) {
            const qarc::ResourceItem* picture = set.Find(qarc::kRtIcon, qarc::Le16(&item.data[18]));
            if (picture == nullptr) continue;
            std::vector<uint8_t> ico(item.data.begin(), item.data.begin() + 18);
            // A .ico entry matches a group entry up to its last field, where it has a 4-byte file
            // offset instead of the 2-byte id. The picture follows the 6 + 16 = 22 bytes of
            // headers.
            qarc::PutLe32(&ico, 22);
            ico.insert(ico.end(), picture->data.begin(), picture->data.end());
            d.files.push_back(ico);
            d.icons.push_back({item.name.number, d.files.back().data(), d.files.back().size()});
        }
        if (item.type == qarc::ResourceId::Number(5) && item.data.size() >= 24) {
            // A dialog template: style, extended style, control count, x, y, cx, cy, then menu, class
            // and caption (0, or 0xFFFF and an ordinal, or a text), then the font.
            const std::vector<uint8_t>& t = item.data;
            // The fixed fields take 4 + 4 + 2 + 4 * 2 = 18 bytes. With no menu, no class and the
            // caption "Hi", at goes 18, 20, 22, 28, and the point size is read at 28.
            size_t at = 18;
            for (int field = 0; field < 3 && at + 2 <= t.size(); ++field) {
                if (qarc::Le16(&t[at]) == 0xFFFF) at += 4;
                else {
                    while (at + 2 <= t.size() && qarc::Le16(&t[at]) != 0) at += 2;
                    at += 2;
                }
            }
            const int points = at + 2 <= t.size() ? qarc::Le16(&t[at]) : 0;
            std::u16string face;
            for (at += 2; at + 2 <= t.size() && qarc::Le16(&t[at]) != 0; at += 2) face.push_back(static_cast<char16_t>(qarc::Le16(&t[at])));
            d.face = Narrow(face);
            // Positions and sizes are signed 16-bit values, so 0xFFFF reads as -1.
            auto s16 = [&](size_t offset) { return static_cast<int>(static_cast<int16_t>(qarc::Le16(&t[offset]))); };
            d.dialogs.push_back({item.name.number, qarc::Le32(&t[0]), qarc::Le32(&t[4]), s16(10), s16(12), s16(14),
                                 s16(16), points, nullptr, qarc::Le16(&t[8])});
        }
    }
    // Set after the loop because each template assigns d.face again, which can move its
    // characters. All dialogs share the face of the last template read.
    for (framework::DialogResource& dialog : d.dialogs) dialog.face = d.face.c_str();
    d.module.language = 0x0409;
    d.module.strings = d.strings.data();
    d.module.stringCount = d.strings.size();
    d.module.dialogs = d.dialogs.data();
    d.module.dialogCount = d.dialogs.size();
    d.module.bitmaps = d.bitmaps.data();
    d.module.bitmapCount = d.bitmaps.size();
    d.module.icons = d.icons.data();
    d.module.iconCount = d.icons.size();
    // Version data is optional: if it is absent or does not decode, the module keeps its initial
    // version fields and loading goes on.
    if (const qarc::ResourceItem* item = set.Find(qarc::kRtVersion, 1)) {
        qarc::VersionResource version;
        if (qarc::DecodeVersionResource(item->data, &version, &error)) {
            for (int k = 0; k < 4; ++k) d.module.fileVersion[k] = version.fileVersion[k];
            d.versionTexts.push_back(Narrow(version.block));
            for (const auto& [key, value] : version.strings) {
                d.versionTexts.push_back(Narrow(key));
                d.versionTexts.push_back(Narrow(value));
            }
            d.module.versionBlock = d.versionTexts[0].c_str();
            // Entry 0 is the block name, then keys and values alternate: two strings make five
            // entries, and k takes 1 and 3.
            for (size_t k = 1; k + 1 < d.versionTexts.size(); k += 2)
                d.versionStrings.push_back({d.versionTexts[k].c_str(), d.versionTexts[k + 1].c_str()});
            d.module.versionStrings = d.versionStrings.data();
            d.module.versionStringCount = d.versionStrings.size();
        }
    }
    framework::RegisterResourceModule(&d.module);
}

struct Registration {
    Registration() {
        const char* path = std::getenv("QUILLON_DISC_PROGRAM");
        if (path == nullptr) Fail("QUILLON_DISC_PROGRAM names no program");
        Load(path);
    }
} g_registration;

}  // namespace

// Defined after g_registration so that the resources are registered before this constructor runs.
CLauncherApp theApp;
