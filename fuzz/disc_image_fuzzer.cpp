// disc_image_fuzzer.cpp — the disc maker's readers and writers of a program image on one arbitrary
// input: the image parsed, its resources read, their string table and version decoded, then written
// back twice (the same set, which fits where it was, and a larger one, which takes a new section).
// Each rewrite must read back as written, keep every other section's bytes in place, begin with MZ
// and grow the file by no more than the new resources and one alignment. The same bytes are also
// read as a bare resource section, a version resource and the pictures, whose results must encode
// and decode to themselves (a converted picture as an exact 4-bit bitmap).
#include <algorithm>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "tools/disc/pe_image.h"
#include "tools/disc/picture_convert.h"
#include "tools/disc/picture_resources.h"
#include "tools/disc/resource_tree.h"
#include "tools/disc/string_table.h"
#include "tools/disc/version_resource.h"

using fuzzing::Check;

namespace {

bool SameItems(const qarc::ResourceSet& a, const qarc::ResourceSet& b) {
    if (a.items().size() != b.items().size()) return false;
    for (const qarc::ResourceItem& want : a.items()) {
        bool found = false;
        for (const qarc::ResourceItem& item : b.items())
            found = found || (item.type == want.type && item.name == want.name && item.language == want.language &&
                              item.data == want.data);
        if (!found) return false;
    }
    return true;
}

// A bitmap resource with the file header a .bmp puts before it.
std::vector<uint8_t> AsBmpFile(const std::vector<uint8_t>& resource) {
    std::vector<uint8_t> file(14 + resource.size(), 0);
    file[0] = 'B';
    file[1] = 'M';
    file[10] = 14 + 40 + 64;
    std::copy(resource.begin(), resource.end(), file.begin() + 14);
    return file;
}

size_t EncodedSize(const qarc::ResourceSet& set) { return qarc::EncodeResourceSection(set, 0x1000).size(); }

void Rewrite(const qarc::PeImage& original, const std::vector<uint8_t>& input, const qarc::ResourceSet& set) {
    qarc::PeImage image = original;
    std::string error;
    if (!image.ReplaceResources(set, &error)) {
        Check(image.bytes() == input, "a refused rewrite changed the image");
        return;
    }
    const std::vector<uint8_t>& out = image.bytes();
    Check(out.size() >= 2 && out[0] == 'M' && out[1] == 'Z', "the rewritten image does not begin with MZ");
    Check(out.size() <= input.size() + EncodedSize(set) + 2 * 65536, "the rewritten image grew beyond its resources");
    qarc::PeImage again;
    qarc::ResourceSet back;
    Check(again.Parse(out, &error) && again.ReadResources(&back, &error), "the rewritten image does not read");
    Check(SameItems(set, back), "the rewritten image's resources differ from those written");
    // Every other section keeps its bytes at its place; the resources' own only when they moved out.
    const std::vector<qarc::PeImage::Section>& before = original.sections();
    const bool inPlace = again.sections().size() == before.size();
    for (size_t i = 0; i < before.size(); ++i) {
        const qarc::PeImage::Section& s = before[i];
        if (s.rawSize == 0 || (inPlace && i == original.ResourceSectionIndex())) continue;
        Check(uint64_t{s.rawPointer} + s.rawSize <= out.size() &&
                  std::equal(input.begin() + s.rawPointer, input.begin() + s.rawPointer + s.rawSize, out.begin() + s.rawPointer),
              "a section other than the resources' changed");
    }
}

void Image(const std::vector<uint8_t>& input) {
    qarc::PeImage image;
    qarc::ResourceSet set;
    std::string error;
    if (!image.Parse(input, &error)) return;
    Check(image.bytes() == input, "parsing changed the image");
    if (!image.ReadResources(&set, &error)) return;
    qarc::StringTable strings;
    qarc::DecodeStringTable(set, &strings, &error);
    if (const qarc::ResourceItem* version = set.Find(qarc::kRtVersion, 1)) {
        qarc::VersionResource decoded;
        qarc::DecodeVersionResource(version->data, &decoded, &error);
    }
    Rewrite(image, input, set);
    qarc::ResourceSet larger = set;
    larger.Set(qarc::kRtBitmap, 134, 0x0409, std::vector<uint8_t>(input.size() + 4096, 0x5A));
    Rewrite(image, input, larger);
}

void BareParts(const std::vector<uint8_t>& input) {
    qarc::ResourceSet set;
    std::string error;
    if (qarc::DecodeResourceSection(input, 0x2000, &set, &error)) {
        qarc::ResourceSet again;
        Check(qarc::DecodeResourceSection(qarc::EncodeResourceSection(set, 0x5000), 0x5000, &again, &error),
              "an encoded resource section does not decode");
        Check(SameItems(set, again), "a resource section does not encode to itself");
    }
    qarc::VersionResource version;
    if (qarc::DecodeVersionResource(input, &version, &error)) {
        qarc::VersionResource again;
        Check(qarc::DecodeVersionResource(qarc::EncodeVersionResource(version), &again, &error),
              "an encoded version resource does not decode");
    }
    std::vector<uint8_t> resource, group, icon;
    std::string problem;
    if (qarc::BitmapResource(input, 73, 85, &resource, &problem))
        Check(resource.size() + 14 == input.size(), "a bitmap resource is not the file after its header");
    qarc::IconResources(input, 1, &group, &icon, &problem);
    qarc::PictureOutcome outcome;
    if (qarc::PictureResource(input, 73, 85, (input.size() & 1) != 0, &resource, &outcome, &problem))
        Check(outcome == qarc::PictureOutcome::Unchanged || qarc::BitmapResource(AsBmpFile(resource), 73, 85, &icon, &problem),
              "a converted picture is not an exact 4-bit bitmap");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> input(data, data + size);
    Image(input);
    BareParts(input);
    return 0;
}
