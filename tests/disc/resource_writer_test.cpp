// resource_writer_test.cpp — the launcher's resources rewritten in a program image: the string
// blocks, the version resource and the resource section read back as written, every other part
// of the image left as it was, and damaged or unsuitable images and pictures refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "tests/disc/tiny_launcher.h"
#include "tests/support/test_paths.h"
#include "tools/disc/byte_order.h"
#include "tools/disc/pe_image.h"
#include "tools/disc/picture_convert.h"
#include "tools/disc/picture_resources.h"
#include "tools/disc/string_table.h"
#include "tools/disc/version_resource.h"

namespace {

using disc_testing::TinyLauncher;
using disc_testing::TinyLauncherLayout;

// Copies size bytes starting at offset at. The range must lie within bytes, since nothing here
// checks it.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t at, size_t size) {
    return std::vector<uint8_t>(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + size));
}

TEST(StringTable, BlocksHoldSixteenIdsEachAndKeepCodePage1252) {
    // Ids at both ends of a block and of the id range; the euro sign is 0x80 in 1252 and U+20AC in the table.
    const qarc::StringTable table = {{0, "first"}, {15, "end of block 1"}, {16, "\x80 y \xF1\n"}, {65535, "last"}};
    qarc::ResourceSet set;
    qarc::EncodeStringTable(table, 0x0409, &set);
    // An id belongs to block id / 16 + 1, so ids 0 and 15 share block 1, 16 opens block 2 and
    // 65535 falls in block 4096: four strings, three blocks.
    ASSERT_EQ(set.items().size(), 3u);
    const qarc::ResourceItem* second = set.Find(qarc::kRtString, 2);
    ASSERT_NE(second, nullptr);
    // String 16 is the first of block 2: its length, then UTF-16.
    EXPECT_EQ(qarc::Le16(&second->data[0]), 6);
    EXPECT_EQ(qarc::Le16(&second->data[2]), 0x20AC);
    // Characters start at offset 2 and take two bytes each, so the euro sign is at 2, the space at
    // 4 and the y at 6.
    EXPECT_EQ(qarc::Le16(&second->data[6]), 'y');
    EXPECT_EQ(second->data.size(), 2u + 12u + 15u * 2u);  // the 15 other ids are empty
    EXPECT_NE(set.Find(qarc::kRtString, 4096), nullptr);
    qarc::StringTable back;
    std::string error;
    ASSERT_TRUE(qarc::DecodeStringTable(set, &back, &error)) << error;
    EXPECT_EQ(back, table);
}

TEST(StringTable, CutShortBlockIsRefused) {
    qarc::ResourceSet set;
    // The block claims five characters but has bytes for one, so a decoder that trusted the length
    // would read past its end.
    set.Set(qarc::kRtString, 1, 0x0409, {5, 0, 'a', 0});
    qarc::StringTable back;
    std::string error;
    EXPECT_FALSE(qarc::DecodeStringTable(set, &back, &error));
    EXPECT_EQ(error, "string block 1 is cut short");
}

TEST(VersionResource, RoundTripKeepsNumbersStringsAndTheirOrder) {
    qarc::VersionResource version;
    const uint16_t file[4] = {2, 1, 0, 7}, product[4] = {65535, 0, 3, 1};
    std::copy(file, file + 4, version.fileVersion);
    std::copy(product, product + 4, version.productVersion);
    // Covers an empty value and characters outside ASCII, and the names are deliberately not in
    // alphabetical order, so a sorting encoder would fail the comparison below.
    version.strings = {{u"ProductName", u"Tandeo 96"}, {u"CompanyName", u""}, {u"Comments", u"\u00E9t\u00E9 \u20AC"}};
    version.SetString(u"CompanyName", u"Tandeo");
    const std::vector<uint8_t> bytes = qarc::EncodeVersionResource(version);
    // A version resource begins with its own total length as a 16-bit number.
    EXPECT_EQ(qarc::Le16(&bytes[0]), bytes.size());
    qarc::VersionResource back;
    std::string error;
    ASSERT_TRUE(qarc::DecodeVersionResource(bytes, &back, &error)) << error;
    EXPECT_TRUE(std::equal(file, file + 4, back.fileVersion));
    EXPECT_TRUE(std::equal(product, product + 4, back.productVersion));
    EXPECT_EQ(back.strings, version.strings);
    // The test never assigns block, so this pins the default.
    EXPECT_EQ(back.block, u"040904B0");
    EXPECT_EQ(back.translations, version.translations);
    // Every cut of the resource is refused or read within its bytes, never past them.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        // The result is ignored because either outcome is allowed. What matters is that no read
        // leaves the shortened vector, which a sanitizer build can detect.
        qarc::DecodeVersionResource(shorter, &back, &error);
    }
}

// A string entry's value length counts units for type 1 and bytes for type 0 (as some compilers
// write it), or may claim more than the node holds: each reads the text and nothing past the node,
// which here ends the resource.
TEST(VersionResource, StringLengthsInUnitsOrBytesReadWithinTheNode) {
    auto node = [](const std::u16string& key, uint16_t type, const std::vector<uint8_t>& value, uint16_t valueLength,
                   const std::vector<uint8_t>& child) {
        std::vector<uint8_t> out(6, 0);
        qarc::SetLe16(&out[2], valueLength);
        qarc::SetLe16(&out[4], type);
        for (char16_t unit : key) qarc::PutLe16(&out, unit);
        qarc::PutLe16(&out, 0);
        while (out.size() % 4 != 0) out.push_back(0);
        out.insert(out.end(), value.begin(), value.end());
        while (!child.empty() && out.size() % 4 != 0) out.push_back(0);
        out.insert(out.end(), child.begin(), child.end());
        qarc::SetLe16(&out[0], static_cast<uint16_t>(out.size()));
        return out;
    };
    std::vector<uint8_t> fixed(52, 0);
    qarc::SetLe32(&fixed[0], 0xFEEF04BDu);
    std::vector<uint8_t> text;  // "Tandeo" without a terminating NUL, the resource's last bytes
    for (char16_t unit : std::u16string(u"Tandeo")) qarc::PutLe16(&text, unit);
    const struct {
        uint16_t type, valueLength;
    } cases[] = {{1, 6}, {0, 12}, {1, 12}, {0, 200}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> entry = node(u"ProductName", c.type, text, c.valueLength, {});
        const std::vector<uint8_t> resource =
            node(u"VS_VERSION_INFO", 0, fixed, 52, node(u"StringFileInfo", 1, {}, 0, node(u"040904B0", 1, {}, 0, entry)));
        ASSERT_EQ(std::vector<uint8_t>(resource.end() - 12, resource.end()), text);
        qarc::VersionResource version;
        std::string error;
        ASSERT_TRUE(qarc::DecodeVersionResource(resource, &version, &error)) << error;
        ASSERT_NE(version.FindString(u"ProductName"), nullptr);
        EXPECT_EQ(*version.FindString(u"ProductName"), u"Tandeo") << "type " << c.type << ", length " << c.valueLength;
    }
}

// Holds the image under test in pe_, so that a test can call Replace and then examine the
// rewritten bytes, either directly or through ExpectRestUnchanged.
class ResourceSectionTest : public ::testing::Test {
protected:
    // Writes set into image and checks it by parsing the resulting bytes with a second PeImage, so
    // nothing cached in pe_ can hide a bad write. An ASSERT that fails here leaves this helper,
    // not the calling test.
    void Replace(const std::vector<uint8_t>& image, const qarc::ResourceSet& set) {
        std::string error;
        ASSERT_TRUE(pe_.Parse(image, &error)) << error;
        ASSERT_TRUE(pe_.ReplaceResources(set, &error)) << error;
        qarc::PeImage reread;
        ASSERT_TRUE(reread.Parse(pe_.bytes(), &error)) << error;
        qarc::ResourceSet back;
        ASSERT_TRUE(reread.ReadResources(&back, &error)) << error;
        // Equal counts together with the lookups below catch both lost and extra items.
        ASSERT_EQ(back.items().size(), set.items().size());
        for (const qarc::ResourceItem& item : set.items()) {
            const qarc::ResourceItem* found = back.Find(item.type.number, item.name.number);
            ASSERT_NE(found, nullptr) << item.type.number << "/" << item.name.number;
            EXPECT_EQ(found->data, item.data);
            EXPECT_EQ(found->language, item.language);
        }
    }

    // The code, the relocations after the resources and the symbols after the sections keep
    // their bytes and their places.
    void ExpectRestUnchanged(const std::vector<uint8_t>& before) {
        // The layout comes from the old image and the same offsets are applied to both, so a part
        // that was moved fails just like one that was altered.
        const auto layout = TinyLauncherLayout(before);
        const std::vector<uint8_t>& after = pe_.bytes();
        EXPECT_EQ(Slice(after, layout.textAt, layout.textSize), Slice(before, layout.textAt, layout.textSize));
        EXPECT_EQ(Slice(after, layout.relocAt, layout.relocSize), Slice(before, layout.relocAt, layout.relocSize));
        EXPECT_EQ(Slice(after, layout.symbolsAt, layout.symbolsSize), Slice(before, layout.symbolsAt, layout.symbolsSize));
        // Section entries are 40 bytes and the one for .reloc follows the one for .rsrc.
        EXPECT_EQ(Slice(after, layout.rsrcHeader + 40, 40), Slice(before, layout.rsrcHeader + 40, 40));  // .reloc's entry
    }

    // Computes the PE checksum independently of the code under test. The bytes are taken by value
    // because the checksum field must count as zero, and their number must be even, since the loop
    // reads two at a time.
    static uint32_t Checksum(std::vector<uint8_t> bytes) {
        // Offset 0x3C holds the position of the PE header. Its signature and file header take 4 +
        // 20 = 24 bytes, and the checksum is 64 bytes into the optional header after them.
        const size_t field = qarc::Le32(&bytes[0x3C]) + 24 + 64;
        qarc::SetLe32(&bytes[field], 0);
        uint64_t sum = 0;
        for (size_t i = 0; i < bytes.size(); i += 2) {
            sum += qarc::Le16(&bytes[i]);
            // Adds the carry back in at the low end, keeping the sum near 16 bits: 0xFFFF + 0x0002
            // = 0x10001 becomes 0x0001 + 1 = 2.
            sum = (sum & 0xFFFF) + (sum >> 16);
        }
        // Folds a last carry, then adds the file's length, as the format requires.
        return static_cast<uint32_t>(((sum & 0xFFFF) + (sum >> 16)) + bytes.size());
    }

    qarc::PeImage pe_;
};

TEST_F(ResourceSectionTest, SmallerTableStaysInItsSection) {
    const std::vector<uint8_t> image = TinyLauncher();
    qarc::ResourceSet set = disc_testing::ShippedResources();
    qarc::EncodeStringTable({{100, "200,200"}, {200, "install.exe,setup.q,0"}}, 0x0409, &set);
    Replace(image, set);
    EXPECT_EQ(pe_.bytes().size(), image.size());
    ExpectRestUnchanged(image);
    const size_t optional = qarc::Le32(&image[0x3C]) + 24;
    EXPECT_EQ(qarc::Le32(&pe_.bytes()[optional + 64]), Checksum(pe_.bytes()));
    // The optional header starts 24 bytes after the PE header, so 18 bytes before it is offset 6,
    // the number of sections.
    EXPECT_EQ(qarc::Le16(&pe_.bytes()[optional - 18]), 3);  // no section added
}

TEST_F(ResourceSectionTest, LargerResourcesMoveToANewLastSection) {
    const std::vector<uint8_t> image = TinyLauncher();
    qarc::ResourceSet set = disc_testing::ShippedResources();
    // 40000 bytes are more than the old section can take, which forces the move.
    set.Set(qarc::kRtBitmap, 134, 0x0409, std::vector<uint8_t>(40000, 0x5A));
    Replace(image, set);
    ExpectRestUnchanged(image);
    const std::vector<uint8_t>& after = pe_.bytes();
    // The optional header is 224 bytes in this 32-bit image, and the section table follows. Its
    // 40-byte entries put the old resource section at 40, .reloc at 80 and the new section at 120.
    const size_t pe = qarc::Le32(&image[0x3C]), optional = pe + 24, table = optional + 224;
    ASSERT_EQ(qarc::Le16(&after[pe + 6]), 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&after[table + 120]), 5), ".rsrc");
    // The old section keeps its entry under another name, so that .rsrc names just the section in
    // use.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&after[table + 40]), 6), ".rsrc0");
    const uint32_t rva = qarc::Le32(&after[table + 120 + 12]), size = qarc::Le32(&after[table + 120 + 8]);
    // The data directories start at offset 96 with 8 bytes each. Resources are the third, at 96 +
    // 16, and this is how the system finds them, whatever the section is called.
    EXPECT_EQ(qarc::Le32(&after[optional + 96 + 16]), rva);
    EXPECT_GT(rva, qarc::Le32(&after[table + 80 + 12]));                       // after .reloc in memory
    EXPECT_GE(qarc::Le32(&after[table + 120 + 20]), TinyLauncherLayout(image).symbolsAt);  // and in the file
    // The image size is the end of the last section rounded up to a 0x1000 page. An address of
    // 0x5000 and a size of 0xA123 end at 0xF123, which gives 0x10000.
    EXPECT_EQ(qarc::Le32(&after[optional + 56]), (rva + size + 0xFFF) / 0x1000 * 0x1000);
    EXPECT_EQ(qarc::Le32(&after[optional + 64]), Checksum(after));
    // A second run finds the resources in the last section and grows it there.
    set.Set(qarc::kRtBitmap, 132, 0x0409, std::vector<uint8_t>(9000, 0x33));
    Replace(after, set);
    // Still four sections: repeated runs must not add one each time.
    EXPECT_EQ(qarc::Le16(&pe_.bytes()[pe + 6]), 4);
}

TEST_F(ResourceSectionTest, DamagedOrUnsuitableImagesAreRefused) {
    const std::vector<uint8_t> good = TinyLauncher();
    // The offsets used by the damage functions below, all found in the undamaged image.
    const size_t pe = qarc::Le32(&good[0x3C]), optional = pe + 24, rsrc = TinyLauncherLayout(good).textAt + 0x200;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>*)> damage;
        const char* error;
    };
    // Each case damages a fresh copy and names the exact message expected. For the table that
    // contains itself, offset 20 is the second half of the root's first entry: the high bit marks
    // a subdirectory and the remaining offset, zero, leads back to the root. A reader without a
    // depth limit would never finish.
    const std::vector<Case> cases = {
        {"no MZ", [](auto* b) { (*b)[0] = 'X'; }, "not a Windows program (no MZ header)"},
        {"PE header beyond the end", [](auto* b) { qarc::SetLe32(&(*b)[0x3C], 0x7FFFFFF0u); }, "not a Windows program (no PE header)"},
        {"section beyond the end", [&](auto* b) { qarc::SetLe32(&(*b)[optional + 224 + 16], 0x100000); },
         "a PE section lies beyond the end of the file"},
        {"a table that contains itself", [&](auto* b) { qarc::SetLe32(&(*b)[rsrc + 20], 0x80000000u); },
         "resource directory is not three levels deep"},
        {"data outside the section", [&](auto* b) {
             // The first data entry: the root table, its entries, then the first type's table...
             qarc::ResourceSet set;
             std::string e;
             // Looks for a data entry by its contents, an address from 0x2000 up to 0x3000
             // followed by the size 3504, so the test does not depend on where the tables place
             // it.
             for (size_t at = rsrc; at + 16 < rsrc + 0x800; at += 4)
                 if (qarc::Le32(&(*b)[at]) >= 0x2000 && qarc::Le32(&(*b)[at]) < 0x3000 && qarc::Le32(&(*b)[at + 4]) == 3504) {
                     // Moves the address out of the section but leaves the size alone, so the
                     // address check is what must refuse it.
                     qarc::SetLe32(&(*b)[at], 0x9000);
                     return;
                 }
         }, "resource data outside the resource section"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(&bytes);
        qarc::PeImage image;
        qarc::ResourceSet set;
        std::string error;
        // Some damage is found by Parse and some by ReadResources. The second runs only if the
        // first succeeds, so error comes from the step that refused.
        const bool read = image.Parse(bytes, &error) && image.ReadResources(&set, &error);
        EXPECT_FALSE(read) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    std::vector<uint8_t> signedImage = good;
    // Directory 4 is the certificate table, and a position and size there mark the image as
    // signed. Such an image still parses; the refusal comes when its resources are to be replaced.
    qarc::SetLe32(&signedImage[optional + 96 + 4 * 8], 0x10000);
    qarc::SetLe32(&signedImage[optional + 96 + 4 * 8 + 4], 0x100);
    qarc::PeImage image;
    std::string error;
    ASSERT_TRUE(image.Parse(signedImage, &error));
    EXPECT_FALSE(image.ReplaceResources(disc_testing::ShippedResources(), &error));
    EXPECT_EQ(error, "the program is signed; its signature would not match a changed copy");
}

// Section tables that would have the rewrite overwrite, zero or balloon the image: each is refused
// when the image is read, or, where a linker could have written it, rewritten with everything else
// in place, the new section after every address and byte in use, and the file's growth bounded.
TEST_F(ResourceSectionTest, HostileSectionTablesAreRefusedOrRewrittenSafely) {
    const std::vector<uint8_t> good = TinyLauncher();
    const size_t pe = qarc::Le32(&good[0x3C]), optional = pe + 24, table = optional + 224;
    auto field = [&](std::vector<uint8_t>* b, size_t section, size_t offset, uint32_t value) {
        qarc::SetLe32(&(*b)[table + 40 * section + offset], value);
    };
    const uint32_t relocRva = qarc::Le32(&good[table + 80 + 12]);
    // A fourth section after .reloc, with data of its own or none (the loader ignores its pointer then).
    auto fourth = [&](std::vector<uint8_t>* b, uint32_t virtualSize, uint32_t rawPointer) {
        std::memcpy(&(*b)[table + 120], ".bss\0\0\0\0", 8);
        field(b, 3, 8, virtualSize);
        field(b, 3, 12, relocRva + 0x1000);
        field(b, 3, 16, 0);
        field(b, 3, 20, rawPointer);
        qarc::SetLe16(&(*b)[pe + 6], 4);
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>*)> change;
        const char* error;  // empty: read and rewritten
    };
    const std::vector<Case> cases = {
        {"an empty section pointing far past the file", [&](auto* b) { fourth(b, 0x100, 0xFFFFFF00u); }, ""},
        {"an empty last section of no size", [&](auto* b) { fourth(b, 0, 0); }, ""},
        {"no section at all", [&](auto* b) {
             qarc::SetLe16(&(*b)[pe + 6], 0);
             std::fill(b->begin() + static_cast<long>(table), b->begin() + static_cast<long>(table + 120), 0);
             qarc::SetLe32(&(*b)[optional + 96 + 16], 0);
         }, ""},
        {"a file alignment of 256 MiB", [&](auto* b) { qarc::SetLe32(&(*b)[optional + 36], 0x10000000u); },
         "PE alignments outside 512 bytes to 64 KiB"},
        {"a file alignment below 512", [&](auto* b) { qarc::SetLe32(&(*b)[optional + 36], 16); },
         "PE alignments outside 512 bytes to 64 KiB"},
        {"a virtual size that wraps the address space", [&](auto* b) { field(b, 2, 8, 0xFFFFFFFFu); },
         "a PE section lies outside the image's addresses"},
        {"resources whose data reaches into .reloc", [&](auto* b) {
             field(b, 1, 16, qarc::Le32(&(*b)[table + 40 + 16]) + 0x200);
         }, "two PE sections share bytes of the file"},
        {"resources that begin inside the section table", [&](auto* b) { field(b, 1, 20, static_cast<uint32_t>(table)); },
         "a PE section's data lies in the headers"},
        {".reloc at an address inside the resources", [&](auto* b) { field(b, 2, 12, 0x2100); },
         "two PE sections share addresses"},
        {"a section at address 0, over the headers", [&](auto* b) { field(b, 0, 12, 0); },
         "a PE section lies outside the image's addresses"},
    };
    qarc::ResourceSet larger = disc_testing::ShippedResources();
    larger.Set(qarc::kRtBitmap, 134, 0x0409, std::vector<uint8_t>(40000, 0x5A));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        c.change(&bytes);
        qarc::PeImage image;
        std::string error;
        const bool parsed = image.Parse(bytes, &error);
        if (*c.error != '\0') {
            EXPECT_FALSE(parsed);
            EXPECT_EQ(error, c.error);
            continue;
        }
        ASSERT_TRUE(parsed) << error;
        ASSERT_TRUE(image.ReplaceResources(larger, &error)) << error;
        const std::vector<uint8_t>& after = image.bytes();
        EXPECT_EQ(after[0], 'M');
        EXPECT_EQ(after[1], 'Z');
        EXPECT_LE(after.size(), bytes.size() + 0x200 + 60000);  // the new section and its alignment
        EXPECT_EQ(Slice(after, 0x400, bytes.size() - 0x400), Slice(bytes, 0x400, bytes.size() - 0x400));
        // The new section's address lies after every other section's and after the headers.
        const size_t count = qarc::Le16(&after[pe + 6]);
        const uint32_t newRva = qarc::Le32(&after[table + 40 * (count - 1) + 12]);
        EXPECT_GE(newRva, 0x1000u);
        for (size_t i = 0; i + 1 < count; ++i)
            EXPECT_GT(newRva, qarc::Le32(&after[table + 40 * i + 12])) << "section " << i;
        qarc::PeImage again;
        qarc::ResourceSet back;
        ASSERT_TRUE(again.Parse(after, &error) && again.ReadResources(&back, &error)) << error;
        EXPECT_EQ(back.Find(qarc::kRtBitmap, 134)->data, larger.Find(qarc::kRtBitmap, 134)->data);
    }
}

// With 64 KiB alignments the resource section's recorded size need not be a multiple of them: a
// smaller set rewritten in place stays within that size and leaves .reloc after it alone.
TEST_F(ResourceSectionTest, InPlaceRewriteKeepsAnUnalignedSectionSize) {
    std::vector<uint8_t> image = TinyLauncher();
    const size_t optional = qarc::Le32(&image[0x3C]) + 24;
    qarc::SetLe32(&image[optional + 32], 0x10000);
    qarc::SetLe32(&image[optional + 36], 0x10000);
    qarc::ResourceSet set = disc_testing::ShippedResources();
    qarc::EncodeStringTable({{100, "200"}, {200, "install.exe,setup.q,0"}}, 0x0409, &set);
    Replace(image, set);
    EXPECT_EQ(pe_.bytes().size(), image.size());
    ExpectRestUnchanged(image);
}

TEST(ResourceTree, SharedTablesWithLongNamesAreRefusedBeforeTheyAreCopied) {
    // One type whose 256 names are each one 60,000-unit text and each lead to one table of 256
    // languages: 65,536 items that would copy 7.8 GB of names.
    constexpr uint32_t kRva = 0x1000, kSub = 0x80000000u;
    std::vector<uint8_t> section;
    auto table = [&](uint16_t named, uint16_t numbered) {
        for (int i = 0; i < 12; ++i) section.push_back(0);
        qarc::PutLe16(&section, named);
        qarc::PutLe16(&section, numbered);
    };
    const uint32_t names = 16 + 8, languages = names + 16 + 256 * 8, data = languages + 16 + 256 * 8, text = data + 16;
    table(0, 1);
    qarc::PutLe32(&section, qarc::kRtString);
    qarc::PutLe32(&section, kSub | names);
    table(256, 0);
    for (int i = 0; i < 256; ++i) {
        qarc::PutLe32(&section, kSub | text);
        qarc::PutLe32(&section, kSub | languages);
    }
    table(0, 256);
    for (int i = 0; i < 256; ++i) {
        qarc::PutLe32(&section, static_cast<uint32_t>(i));
        qarc::PutLe32(&section, data);
    }
    qarc::PutLe32(&section, kRva);
    for (int i = 0; i < 3; ++i) qarc::PutLe32(&section, 0);
    qarc::PutLe16(&section, 60000);
    section.resize(section.size() + 120000, 'n');
    qarc::ResourceSet set;
    std::string error;
    EXPECT_FALSE(qarc::DecodeResourceSection(section, kRva, &set, &error));
    EXPECT_EQ(error, "resource directory names too much data");
}

// Damage anywhere in the headers or the resource section is refused or read within the file, and
// the resources that do read are written back to read the same (the sanitizer flavour also sees
// any stray access).
TEST_F(ResourceSectionTest, RandomDamageIsReadWithinTheFile) {
    const std::vector<uint8_t> good = TinyLauncher();
    const size_t end = TinyLauncherLayout(good).relocAt;
    uint32_t state = 12345;
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    int refused = 0, rewritten = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = good;
        for (int flips = 1 + static_cast<int>(next() % 4); flips > 0; --flips) {
            // Mostly the headers and the directory tables, where offsets live.
            const size_t at = next() % 2 == 0 ? next() % 0x400 : 0x600 + next() % (end - 0x600);
            bytes[at] = static_cast<uint8_t>(next() >> 24);
        }
        qarc::PeImage image;
        qarc::ResourceSet set;
        qarc::StringTable table;
        std::string error;
        if (!image.Parse(bytes, &error) || !image.ReadResources(&set, &error)) {
            EXPECT_FALSE(error.empty()) << "round " << round << ": refused without a reason";
            ++refused;
            continue;
        }
        qarc::DecodeStringTable(set, &table, &error);
        if (const qarc::ResourceItem* version = set.Find(qarc::kRtVersion, 1)) {
            qarc::VersionResource decoded;
            qarc::DecodeVersionResource(version->data, &decoded, &error);
        }
        error.clear();
        if (!image.ReplaceResources(set, &error)) {
            EXPECT_FALSE(error.empty()) << "round " << round << ": not rewritten, without a reason";
            EXPECT_EQ(image.bytes(), bytes) << "round " << round << ": a refused rewrite changed the image";
            continue;
        }
        // A rewritten image reads back with the very resources it was given.
        qarc::PeImage again;
        qarc::ResourceSet reread;
        ASSERT_TRUE(again.Parse(image.bytes(), &error) && again.ReadResources(&reread, &error)) << "round " << round << ": " << error;
        ASSERT_EQ(reread.items().size(), set.items().size()) << "round " << round;
        for (size_t i = 0; i < set.items().size(); ++i) EXPECT_EQ(reread.items()[i].data, set.items()[i].data) << "round " << round;
        ++rewritten;
    }
    // The sweep reaches both outcomes, the rewrite in most rounds, or it shows nothing.
    EXPECT_GT(refused, 0);
    EXPECT_GT(rewritten, 100);
}

// Builds a .bmp file with a 40-byte header, a palette for depths up to 8 bits and uniform pixels.
// With standard false the first 16 palette entries are values outside the standard set.
std::vector<uint8_t> Bmp(int width, int height, uint16_t bits, uint32_t compression = 0, bool standard = true) {
    // Rows are padded to four bytes. A width of 73 at 4 bits is 292 bits, and (292 + 31) / 32 * 4
    // = 40 bytes, so 85 rows take 3400.
    const int stride = (width * bits + 31) / 32 * 4;
    const uint32_t colours = bits <= 8 ? 1u << bits : 0;
    std::vector<uint8_t> file;
    qarc::PutLe16(&file, 0x4D42);
    // The file size stays zero. The good picture made here is accepted all the same, so
    // BitmapResource must not insist on this field.
    qarc::PutLe32(&file, 0);
    qarc::PutLe32(&file, 0);
    qarc::PutLe32(&file, 14 + 40 + 4 * colours);
    qarc::PutLe32(&file, 40);
    qarc::PutLe32(&file, static_cast<uint32_t>(width));
    qarc::PutLe32(&file, static_cast<uint32_t>(height));
    qarc::PutLe16(&file, 1);
    qarc::PutLe16(&file, bits);
    qarc::PutLe32(&file, compression);
    // Image size, the two resolutions and the two colour counts are zero, which the format allows
    // for uncompressed pictures and a full palette.
    for (int i = 0; i < 5; ++i) qarc::PutLe32(&file, 0);
    const uint32_t palette[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                  0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    // An 8-bit picture has 256 entries, and those after the sixteenth are black.
    for (uint32_t i = 0; i < colours; ++i) qarc::PutLe32(&file, i < 16 ? (standard ? palette[i] : 0x123456 + i) : 0);
    file.resize(file.size() + static_cast<size_t>(stride * height), 0x11);
    return file;
}

TEST(Pictures, BitmapsOfTheWrongSizeOrFormatAreRefusedSayingWhatIsWanted) {
    std::vector<uint8_t> resource;
    std::string problem;
    const std::vector<uint8_t> good = Bmp(73, 85, 4);
    ASSERT_TRUE(qarc::BitmapResource(good, 73, 85, &resource, &problem)) << problem;
    EXPECT_EQ(resource, std::vector<uint8_t>(good.begin() + 14, good.end()));
    std::vector<uint8_t> cut = good;
    cut.resize(cut.size() - 1);
    std::vector<uint8_t> hugeHeader = good;  // on a 32-bit system the palette's offset wraps to before the file
    qarc::SetLe32(&hugeHeader[14], 0xFFFFFFC0u);
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> cases = {
        {Bmp(72, 84, 4), "is 72 x 84 pixels; 73 x 85 are wanted"},
        {Bmp(73, 85, 8), "has 8 bits per pixel; 4 bits per pixel, uncompressed, are wanted"},
        {Bmp(73, 85, 4, 2), "has 4 bits per pixel, compressed; 4 bits per pixel, uncompressed, are wanted"},
        {Bmp(73, 85, 24), "has 24 bits per pixel; 4 bits per pixel, uncompressed, are wanted"},
        {Bmp(73, 85, 4, 0, false), "lacks the standard colour #000000 in its palette; the 16 standard colours are wanted"},
        {cut, "is cut short: its pixels run past the end of the file"},
        {hugeHeader, "is cut short: its information header runs past the end of the file"},
        {std::vector<uint8_t>(100, 'x'), "is not a .bmp file"},
    };
    for (const auto& [file, expected] : cases) {
        EXPECT_FALSE(qarc::BitmapResource(file, 73, 85, &resource, &problem)) << expected;
        EXPECT_EQ(problem, expected);
    }
}

// A converted bitmap's pixels as 0xRRGGBB, top row first, read through its own palette.
std::vector<uint32_t> DibColours(const std::vector<uint8_t>& dib) {
    const int width = static_cast<int>(qarc::Le32(&dib[4])), height = static_cast<int>(qarc::Le32(&dib[8]));
    const size_t stride = (static_cast<size_t>(width) * 4 + 31) / 32 * 4, pixels = qarc::Le32(&dib[0]) + 64;
    std::vector<uint32_t> colours;
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            const uint8_t byte = dib[pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x) / 2];
            const uint8_t* entry = &dib[qarc::Le32(&dib[0]) + 4 * ((x % 2 == 0) ? byte >> 4 : byte & 15)];
            colours.push_back(uint32_t{entry[2]} << 16 | uint32_t{entry[1]} << 8 | entry[0]);
        }
    return colours;
}

// A picture of 8 x 6 pixels given as 0xRRGGBB, top row first, as a 24- or 32-bit .bmp or a .png.
std::vector<uint8_t> Picture(const std::vector<uint32_t>& colours, const std::string& kind) {
    const int width = 8, height = 6;
    std::vector<uint8_t> rgb;
    for (uint32_t c : colours) {
        rgb.push_back(static_cast<uint8_t>(c >> 16));
        rgb.push_back(static_cast<uint8_t>(c >> 8));
        rgb.push_back(static_cast<uint8_t>(c));
    }
    if (kind == "png") return qarc::EncodePng(width, height, rgb);
    const uint16_t bits = kind == "bmp32" ? 32 : 24;
    std::vector<uint8_t> file = Bmp(width, height, bits);
    const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = &file[54 + static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x) * bits / 8];
            const uint32_t c = colours[static_cast<size_t>(y * width + x)];
            pixel[0] = static_cast<uint8_t>(c);
            pixel[1] = static_cast<uint8_t>(c >> 8);
            pixel[2] = static_cast<uint8_t>(c >> 16);
            if (bits == 32) pixel[3] = 0xFF;
        }
    return file;
}

// Pictures of any depth become 4-bit bitmaps in the standard colours: each pixel the nearest one,
// or, dithered, a mix whose average is the picture's; an exact bitmap passes unchanged.
TEST(Pictures, AnyPictureOfTheWantedSizeIsMadeFourBitsInTheStandardColours) {
    std::vector<uint32_t> picture(48), nearest(48);
    const std::pair<uint32_t, uint32_t> samples[] = {
        {0x000000, 0x000000}, {0xFF0000, 0xFF0000}, {0xF01010, 0xFF0000}, {0x7A7A7A, 0x808080},
        {0xC8C8C8, 0xC0C0C0}, {0x10F0F0, 0x00FFFF}, {0x002080, 0x000080}, {0xFEFEFE, 0xFFFFFF},
    };
    for (size_t i = 0; i < picture.size(); ++i) {
        picture[i] = samples[i % 8].first;
        nearest[i] = samples[i % 8].second;
    }
    for (const char* kind : {"bmp24", "bmp32", "png"}) {
        std::vector<uint8_t> resource;
        qarc::PictureOutcome outcome = qarc::PictureOutcome::Unchanged;
        std::string problem;
        ASSERT_TRUE(qarc::PictureResource(Picture(picture, kind), 8, 6, false, &resource, &outcome, &problem))
            << kind << ": " << problem;
        EXPECT_EQ(outcome, qarc::PictureOutcome::Converted) << kind;
        EXPECT_EQ(DibColours(resource), nearest) << kind;
        // What the splash would be given reads as an exact bitmap itself.
        std::vector<uint8_t> file(14 + resource.size(), 0);
        file[0] = 'B';
        file[1] = 'M';
        file[10] = 14 + 40 + 64;
        std::copy(resource.begin(), resource.end(), file.begin() + 14);
        std::vector<uint8_t> again;
        EXPECT_TRUE(qarc::BitmapResource(file, 8, 6, &again, &problem)) << kind << ": " << problem;
    }

    // A flat grey between black and 0x808080: nearest gives one colour, dithering a mix of the two
    // whose average stays near the grey.
    const std::vector<uint32_t> grey(48, 0x404040);
    std::vector<uint8_t> flat, dithered;
    qarc::PictureOutcome outcome;
    std::string problem;
    ASSERT_TRUE(qarc::PictureResource(Picture(grey, "png"), 8, 6, false, &flat, &outcome, &problem)) << problem;
    ASSERT_TRUE(qarc::PictureResource(Picture(grey, "png"), 8, 6, true, &dithered, &outcome, &problem)) << problem;
    const std::vector<uint32_t> flatColours = DibColours(flat), mixed = DibColours(dithered);
    EXPECT_EQ(std::count(flatColours.begin(), flatColours.end(), flatColours[0]), 48);
    long sum = 0;
    for (uint32_t c : mixed) {
        EXPECT_TRUE(c == 0x000000 || c == 0x808080) << std::hex << c;
        sum += static_cast<long>(c & 0xFF);
    }
    EXPECT_NEAR(static_cast<double>(sum) / 48, 0x40, 8);

    // An exact 4-bit bitmap is kept byte for byte; other sizes and other files are refused.
    const std::vector<uint8_t> exact = Bmp(73, 85, 4);
    std::vector<uint8_t> resource;
    ASSERT_TRUE(qarc::PictureResource(exact, 73, 85, true, &resource, &outcome, &problem)) << problem;
    EXPECT_EQ(outcome, qarc::PictureOutcome::Unchanged);
    EXPECT_EQ(resource, std::vector<uint8_t>(exact.begin() + 14, exact.end()));
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> refused = {
        {Picture(grey, "png"), "is 8 x 6 pixels; 73 x 85 are wanted"},
        {Picture(grey, "bmp24"), "is 8 x 6 pixels; 73 x 85 are wanted"},
        {std::vector<uint8_t>(100, 'x'), "is neither a .png nor a .bmp file"},
    };
    for (const auto& [file, expected] : refused) {
        EXPECT_FALSE(qarc::PictureResource(file, 73, 85, false, &resource, &outcome, &problem)) << expected;
        EXPECT_EQ(problem, expected);
    }
}

TEST(Pictures, IconIsOneImageOf32By32In16Colours) {
    const std::vector<uint8_t> ico = testing_support::ReadFileBytes(testing_support::SourceFile("launcher/resources/quillon.ico"));
    std::vector<uint8_t> group, image;
    std::string problem;
    ASSERT_TRUE(qarc::IconResources(ico, 7, &group, &image, &problem)) << problem;
    // A 6-byte header and one 14-byte entry, two bytes shorter than the entry in an .ico file
    // because it ends in a 16-bit id.
    ASSERT_EQ(group.size(), 6u + 14u);
    EXPECT_EQ(qarc::Le16(&group[18]), 7);                      // the image's id
    EXPECT_EQ(qarc::Le32(&group[14]), image.size());
    // In the file the entry starts at 6, with the picture's size at 6 + 8 = 14 and its offset at 6
    // + 12 = 18.
    EXPECT_EQ(image, Slice(ico, qarc::Le32(&ico[18]), qarc::Le32(&ico[14])));
    std::vector<uint8_t> two = ico;
    qarc::SetLe16(&two[4], 2);
    EXPECT_FALSE(qarc::IconResources(two, 1, &group, &image, &problem));
    EXPECT_EQ(problem, "holds 2 images; one image of 32 x 32 pixels in 16 colours is wanted");
    std::vector<uint8_t> small = ico;
    // The picture's own header begins at 22, with the width at 4 and the height at 8. An icon's
    // height counts the colour image and its mask together, so 32 here means 16 rows, as the
    // message below says.
    qarc::SetLe32(&small[22 + 4], 16);
    qarc::SetLe32(&small[22 + 8], 32);
    EXPECT_FALSE(qarc::IconResources(small, 1, &group, &image, &problem));
    EXPECT_EQ(problem, "has an image of 16 x 16 pixels; 32 x 32 are wanted");
}

}  // namespace
