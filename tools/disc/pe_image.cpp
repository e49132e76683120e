// pe_image.cpp — the headers of a PE file and the resource section's place in it.
#include "tools/disc/pe_image.h"

#include <algorithm>
#include <cstring>

#include "tools/disc/byte_order.h"

namespace qarc {
namespace {

// Reads the headers and section table of a PE program held in memory and swaps its resources for
// new ones. Parse has to succeed first, because the other methods index bytes_ through the offsets
// it stores without checking them again. ReplaceResources encodes the set for the address it will
// occupy, tries the present resource section, falls back to a new section at the end, patches the
// headers and compares the outcome with a copy taken at the start. sections_ mirrors the table
// inside bytes_, so a changed size or place reaches the file only through WriteSection.
constexpr size_t kSectionEntry = 40;
constexpr uint32_t kResourceDirectory = 2, kSecurityDirectory = 4;
constexpr uint32_t kInitialisedReadOnlyData = 0x40000040u;
// What linkers write; beyond these a rewrite could pad a small file by megabytes.
constexpr uint32_t kSmallestAlignment = 512, kLargestAlignment = 65536;
// One past the last 32-bit address. Sums are made in 64 bits and compared with this, so an address
// plus a size cannot wrap round to a small value and pass.
constexpr uint64_t kAddressSpace = uint64_t{1} << 32;

// Rounds up to a multiple: 0x1234 at 0x200 gives 0x1400, and a value that is already a multiple
// stays. The alignment must not be 0, which Parse ensures for both of the image's alignments.
uint64_t AlignUp(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

bool PowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// Returns false so that a check can set the message and leave in one statement; error must point
// to a string.
bool Fail(const std::string& text, std::string* error) {
    *error = text;
    return false;
}

}  // namespace

// Each field is read only after the bytes holding it are known to exist, so the order of the
// checks matters. A failure leaves the object partly filled, and it must not be used until another
// Parse succeeds.
bool PeImage::Parse(std::vector<uint8_t> bytes, std::string* error) {
    bytes_ = std::move(bytes);
    sections_.clear();
    if (bytes_.size() < 0x40 || bytes_[0] != 'M' || bytes_[1] != 'Z') return Fail("not a Windows program (no MZ header)", error);
    const size_t pe = Le32(&bytes_[0x3C]);
    // 24 is the 4-byte signature plus the 20-byte COFF header, so passing this also covers the
    // COFF fields read below. The subtraction cannot wrap, as the file has at least 0x40 bytes
    // here.
    if (pe > bytes_.size() - 24 || std::memcmp(&bytes_[pe], "PE\0\0", 4) != 0)
        return Fail("not a Windows program (no PE header)", error);
    coffHeader_ = pe + 4;
    optionalHeader_ = coffHeader_ + 20;
    const size_t optionalSize = Le16(&bytes_[coffHeader_ + 16]);
    const size_t sectionCount = Le16(&bytes_[coffHeader_ + 2]);
    if (optionalHeader_ + optionalSize > bytes_.size() || optionalSize < 2) return Fail("PE optional header cut short", error);
    const uint16_t magic = Le16(&bytes_[optionalHeader_]);
    if (magic != 0x10B && magic != 0x20B) return Fail("unknown PE optional header", error);
    // The fields before the data directories take 96 bytes in a PE32 header and 112 in a PE32+
    // one. Requiring that many also covers the fixed fields used later, the furthest being the
    // checksum at 64. The directory count sits in the last 4 bytes before the directories.
    const size_t directoriesAt = magic == 0x10B ? 96 : 112;
    if (optionalSize < directoriesAt) return Fail("PE optional header cut short", error);
    directoryCount_ = Le32(&bytes_[optionalHeader_ + directoriesAt - 4]);
    // Dividing the room left, rather than multiplying the count, keeps a huge count from
    // overflowing. A PE32 header of 224 bytes has room for (224 - 96) / 8 = 16 entries.
    if (directoryCount_ > (optionalSize - directoriesAt) / 8) return Fail("PE data directories cut short", error);
    directories_ = optionalHeader_ + directoriesAt;
    sectionAlignment_ = Le32(&bytes_[optionalHeader_ + 32]);
    fileAlignment_ = Le32(&bytes_[optionalHeader_ + 36]);
    headersSize_ = Le32(&bytes_[optionalHeader_ + 60]);
    if (!PowerOfTwo(fileAlignment_) || !PowerOfTwo(sectionAlignment_))
        return Fail("PE alignments are not powers of two", error);
    if (fileAlignment_ < kSmallestAlignment || fileAlignment_ > kLargestAlignment || sectionAlignment_ < fileAlignment_ ||
        sectionAlignment_ > kLargestAlignment)
        return Fail("PE alignments outside 512 bytes to 64 KiB", error);
    // The table follows the optional header's declared size, not the last directory, since the
    // header may be longer than its directories need.
    const size_t table = optionalHeader_ + optionalSize;
    sectionTableEnd_ = table + sectionCount * kSectionEntry;
    if (sectionTableEnd_ > bytes_.size()) return Fail("PE section table cut short", error);
    for (size_t i = 0; i < sectionCount; ++i) {
        Section s;
        s.header = table + i * kSectionEntry;
        s.virtualSize = Le32(&bytes_[s.header + 8]);
        s.rva = Le32(&bytes_[s.header + 12]);
        s.rawSize = Le32(&bytes_[s.header + 16]);
        s.rawPointer = Le32(&bytes_[s.header + 20]);
        sections_.push_back(s);
    }
    return CheckSections(error);
}

// Takes the larger of the two sizes, so it is a cautious end for placing something after the
// section. CheckSections uses a narrower end when it looks for overlaps, because file padding may
// make rawSize exceed virtualSize.
uint64_t PeImage::MemoryEnd(const Section& s) { return uint64_t{s.rva} + std::max(s.virtualSize, s.rawSize); }

// Every section's data inside the file and after the section table, and no two sections sharing
// bytes of the file or addresses of the image: a rewrite may then grow one without touching another.
bool PeImage::CheckSections(std::string* error) const {
    std::vector<const Section*> byAddress, byFile;
    for (const Section& s : sections_) {
        // A section without file data, such as one for zeroed variables, has no bytes to place, so
        // its rawPointer is not examined and it stays out of the file order.
        if (s.rawSize != 0) {
            if (uint64_t{s.rawPointer} + s.rawSize > bytes_.size())
                return Fail("a PE section lies beyond the end of the file", error);
            if (s.rawPointer < sectionTableEnd_) return Fail("a PE section's data lies in the headers", error);
            byFile.push_back(&s);
        }
        // The headers are mapped at the start of the image, so the table's end in the file also
        // serves as the lowest address a section may have.
        if (s.rva < sectionTableEnd_ || MemoryEnd(s) > kAddressSpace)
            return Fail("a PE section lies outside the image's addresses", error);
        byAddress.push_back(&s);
    }
    std::sort(byFile.begin(), byFile.end(), [](const Section* a, const Section* b) { return a->rawPointer < b->rawPointer; });
    // Once sorted, comparing neighbours is enough: if each one ends before the next begins, no
    // pair further apart can overlap.
    for (size_t i = 1; i < byFile.size(); ++i)
        if (uint64_t{byFile[i - 1]->rawPointer} + byFile[i - 1]->rawSize > byFile[i]->rawPointer)
            return Fail("two PE sections share bytes of the file", error);
    std::sort(byAddress.begin(), byAddress.end(), [](const Section* a, const Section* b) { return a->rva < b->rva; });
    for (size_t i = 1; i < byAddress.size(); ++i) {
        const Section& before = *byAddress[i - 1];
        // A virtualSize of 0 means that the raw size counts as the size in memory.
        const uint64_t end = uint64_t{before.rva} + (before.virtualSize != 0 ? before.virtualSize : before.rawSize);
        // The second test catches an empty section at the same address as its neighbour, whose end
        // would not pass the neighbour's start.
        if (end > byAddress[i]->rva || before.rva == byAddress[i]->rva)
            return Fail("two PE sections share addresses", error);
    }
    return true;
}

// Matches only a section whose address equals the directory's. Resources that start in the middle
// of a section count as not found, since replacing that section would destroy whatever else it
// holds.
size_t PeImage::ResourceSectionIndex() const {
    if (directoryCount_ <= kResourceDirectory) return sections_.size();
    const uint32_t rva = Le32(&bytes_[directories_ + 8 * kResourceDirectory]);
    if (rva == 0) return sections_.size();
    for (size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i].rva == rva) return i;
    return sections_.size();
}

// Empties set before anything can fail, so no old items remain in it after an error.
bool PeImage::ReadResources(ResourceSet* set, std::string* error) const {
    set->items().clear();
    const size_t index = ResourceSectionIndex();
    if (index == sections_.size()) {
        // No section was found for one of two reasons: there are no resources, which is a success
        // with an empty set, or they lie inside another section, which is refused.
        const bool none = directoryCount_ <= kResourceDirectory || Le32(&bytes_[directories_ + 8 * kResourceDirectory]) == 0;
        return none ? true : Fail("the resources do not begin a section of their own", error);
    }
    const Section& s = sections_[index];
    std::vector<uint8_t> section(bytes_.begin() + s.rawPointer, bytes_.begin() + s.rawPointer + s.rawSize);
    return DecodeResourceSection(section, s.rva, set, error);
}

void PeImage::WriteSection(size_t index) {
    const Section& s = sections_[index];
    SetLe32(&bytes_[s.header + 8], s.virtualSize);
    SetLe32(&bytes_[s.header + 12], s.rva);
    SetLe32(&bytes_[s.header + 16], s.rawSize);
    SetLe32(&bytes_[s.header + 20], s.rawPointer);
}

// Also takes in the image size the header declares, so an address beyond the last section that the
// program already claims is not reused. With an alignment of 0x1000, a section at 0x3000 of 0x1234
// bytes ends the image at 0x5000 or later.
uint64_t PeImage::ImageEnd() const {
    uint64_t end = std::max<uint64_t>(AlignUp(headersSize_, sectionAlignment_),
                                      AlignUp(Le32(&bytes_[optionalHeader_ + 56]), sectionAlignment_));
    // An empty section still holds its address: the next one begins after it.
    for (const Section& s : sections_)
        end = std::max(end, AlignUp(std::max<uint64_t>(MemoryEnd(s), uint64_t{s.rva} + 1), sectionAlignment_));
    return end;
}

// Both refusals come before the first change, so after false the caller can still try
// PlaceInNewSection on an untouched image.
bool PeImage::PlaceInResourceSection(size_t index, const std::vector<uint8_t>& encoded) {
    Section& s = sections_[index];
    // Room in memory: up to the next section's address, or the address space when this one is the last.
    uint64_t memoryRoom = kAddressSpace - s.rva;
    for (const Section& other : sections_)
        if (other.rva > s.rva) memoryRoom = std::min<uint64_t>(memoryRoom, other.rva - s.rva);
    // Growing is possible only if the file ends with this section; a symbol table or other data
    // behind it would be overwritten.
    const bool lastInFile = uint64_t{s.rawPointer} + s.rawSize == bytes_.size();
    if (encoded.size() > memoryRoom || (encoded.size() > s.rawSize && !lastInFile)) return false;
    // The section's file data grows only at the end of the file, where nothing follows it.
    const uint64_t rawSize = encoded.size() <= s.rawSize ? s.rawSize : AlignUp(encoded.size(), fileAlignment_);
    if (uint64_t{s.rawPointer} + rawSize > UINT32_MAX) return false;
    bytes_.resize(std::max<size_t>(bytes_.size(), size_t{s.rawPointer} + rawSize), 0);
    // Clears the whole section first, so that a shorter set leaves no remains of the old resources
    // behind it.
    std::fill(bytes_.begin() + s.rawPointer, bytes_.begin() + s.rawPointer + static_cast<long>(rawSize), 0);
    std::copy(encoded.begin(), encoded.end(), bytes_.begin() + s.rawPointer);
    s.rawSize = static_cast<uint32_t>(rawSize);
    s.virtualSize = static_cast<uint32_t>(encoded.size());
    WriteSection(index);
    return true;
}

// Checks the headers, the addresses and the file size before it changes bytes_, then appends the
// data and fills in the table entry. oldIndex is sections_.size() when no section held the
// resources.
bool PeImage::PlaceInNewSection(const ResourceSet& set, size_t oldIndex, std::vector<uint8_t>* encoded, std::string* error) {
    // The headers end where the first section's data begins, whatever they say of themselves.
    size_t headersEnd = std::min<size_t>(headersSize_, bytes_.size());
    for (const Section& other : sections_)
        if (other.rawSize != 0) headersEnd = std::min<size_t>(headersEnd, other.rawPointer);
    if (sectionTableEnd_ + kSectionEntry > headersEnd) return Fail("no room in the program's headers for another section", error);
    // The 40 bytes after the table must be unused, as some programs keep other data there. Their
    // being zero also lets the entry's fields that are not written below stay 0.
    for (size_t i = sectionTableEnd_; i < sectionTableEnd_ + kSectionEntry; ++i)
        if (bytes_[i] != 0) return Fail("no room in the program's headers for another section", error);
    // The address is settled before encoding because the encoded section depends on it; bytes
    // encoded for the old section cannot be reused here.
    const uint64_t rva = ImageEnd();
    if (rva >= kAddressSpace) return Fail("no room in the program's addresses for another section", error);
    *encoded = EncodeResourceSection(set, static_cast<uint32_t>(rva));
    // After everything the file holds (a symbol table included); every section's data lies within it.
    const uint64_t rawPointer = AlignUp(bytes_.size(), fileAlignment_);
    const uint64_t rawSize = AlignUp(encoded->size(), fileAlignment_);
    if (rva + AlignUp(encoded->size(), sectionAlignment_) > kAddressSpace || rawPointer + rawSize > UINT32_MAX)
        return Fail("no room in the program's addresses for another section", error);
    Section s;
    s.header = sectionTableEnd_;
    s.rva = static_cast<uint32_t>(rva);
    s.virtualSize = static_cast<uint32_t>(encoded->size());
    s.rawPointer = static_cast<uint32_t>(rawPointer);
    s.rawSize = static_cast<uint32_t>(rawSize);
    // Pads the file up to the aligned start of the section; the second resize below pads its end.
    // With an alignment of 0x200, a file of 0x1250 bytes gets its new section at 0x1400.
    bytes_.resize(s.rawPointer, 0);
    bytes_.insert(bytes_.end(), encoded->begin(), encoded->end());
    bytes_.resize(size_t{s.rawPointer} + s.rawSize, 0);
    std::memcpy(&bytes_[s.header], ".rsrc\0\0\0", 8);
    SetLe32(&bytes_[s.header + 36], kInitialisedReadOnlyData);
    if (oldIndex < sections_.size()) {
        // Two sections of one name would leave readers guessing which holds the resources.
        std::memcpy(&bytes_[sections_[oldIndex].header], ".rsrc0\0\0", 8);
    }
    sections_.push_back(s);
    WriteSection(sections_.size() - 1);
    SetLe16(&bytes_[coffHeader_ + 2], static_cast<uint16_t>(sections_.size()));
    // Keeps the stored end in step with the new entry, so another replacement would look for room
    // after it.
    sectionTableEnd_ += kSectionEntry;
    return true;
}

bool PeImage::IsSigned() const {
    // Reads the size half of the 8-byte directory entry, 4 bytes in.
    return directoryCount_ > kSecurityDirectory && Le32(&bytes_[directories_ + 8 * kSecurityDirectory + 4]) != 0;
}

bool PeImage::ReplaceResources(const ResourceSet& set, std::string* error) {
    if (directoryCount_ <= kResourceDirectory) return Fail("the program has no resource directory entry", error);
    if (IsSigned())
        return Fail("the program is signed; its signature would not match a changed copy", error);
    // The whole image is copied, since the steps below change bytes_, sections_ and
    // sectionTableEnd_ together; both failure paths restore it.
    const PeImage before = *this;
    const uint32_t checksumBefore = Le32(&bytes_[optionalHeader_ + 64]);
    // Taken before anything is placed, so the image size written below does not shrink when the
    // resource section does.
    const uint64_t imageEnd = ImageEnd();
    size_t index = ResourceSectionIndex();
    std::vector<uint8_t> encoded;
    bool placed = false;
    if (index < sections_.size()) {
        encoded = EncodeResourceSection(set, sections_[index].rva);
        placed = PlaceInResourceSection(index, encoded);
    }
    if (!placed) {
        if (!PlaceInNewSection(set, index, &encoded, error)) {
            *this = before;
            return false;
        }
        index = sections_.size() - 1;
    }
    const Section& s = sections_[index];
    SetLe32(&bytes_[directories_ + 8 * kResourceDirectory], s.rva);
    SetLe32(&bytes_[directories_ + 8 * kResourceDirectory + 4], static_cast<uint32_t>(encoded.size()));
    SetLe32(&bytes_[optionalHeader_ + 56],
            static_cast<uint32_t>(std::max(imageEnd, AlignUp(uint64_t{s.rva} + s.virtualSize, sectionAlignment_))));
    // A checksum of 0 means that none was set, and it stays so. The update comes after the last
    // header change because the sum covers the headers too.
    if (checksumBefore != 0) UpdateChecksum();
    if (!ReadsBackAs(before, set, index, error)) {
        *this = before;
        return false;
    }
    return true;
}

// The rewritten image parsed afresh: its resources are set, and every byte after the headers that
// is not the resource section's own (other sections, a symbol table after them) has the place and
// value it had.
bool PeImage::ReadsBackAs(const PeImage& before, const ResourceSet& set, size_t resourceIndex, std::string* error) const {
    const std::string failed = "the rewritten program does not read back as written (";
    PeImage again;
    ResourceSet back;
    std::string why;
    if (!again.Parse(bytes_, &why) || !again.ReadResources(&back, &why)) return Fail(failed + why + ")", error);
    if (back.items().size() != set.items().size()) return Fail(failed + "resources lost)", error);
    // Items are matched by key and data, not by position, because encoding may put them in another
    // order.
    for (const ResourceItem& want : set.items()) {
        bool found = false;
        for (const ResourceItem& item : back.items())
            found = found || (item.type == want.type && item.name == want.name && item.language == want.language &&
                              item.data == want.data);
        if (!found) return Fail(failed + "a resource changed)", error);
    }
    // The comparison starts at the first section's data, leaving out the headers, which are meant
    // to change.
    size_t dataBegin = before.bytes_.size();
    for (const Section& old : before.sections_)
        if (old.rawSize != 0) dataBegin = std::min<size_t>(dataBegin, old.rawPointer);
    size_t skipBegin = 0, skipEnd = 0;
    // True only when the old section was reused. A new section's index equals the old section
    // count, so nothing is skipped and the old resource bytes are compared as well.
    if (resourceIndex < before.sections_.size()) {
        skipBegin = before.sections_[resourceIndex].rawPointer;
        skipEnd = skipBegin + before.sections_[resourceIndex].rawSize;
    }
    if (bytes_.size() < before.bytes_.size()) return Fail(failed + "the file shrank)", error);
    for (size_t at = dataBegin; at < before.bytes_.size(); ++at) {
        // Jumps over the replaced section and goes on with the byte after it, which the next test
        // checks unless the file ended there.
        if (at == skipBegin && skipEnd > skipBegin) at = skipEnd;
        if (at < before.bytes_.size() && bytes_[at] != before.bytes_[at]) return Fail(failed + "another section changed)", error);
    }
    return true;
}

bool PeImage::RefreshChecksum() {
    const uint32_t before = Le32(&bytes_[optionalHeader_ + 64]);
    if (before == 0) return false;
    UpdateChecksum();
    return Le32(&bytes_[optionalHeader_ + 64]) != before;
}

// Sums the file as 16-bit little-endian words, adding each carry back in at the low end, then adds
// the file's length. For example, 0xFFFF + 2 = 0x10001 folds to 2.
void PeImage::UpdateChecksum() {
    const size_t field = optionalHeader_ + 64;
    // The field lies within the bytes summed, so it must be 0 first; otherwise the old checksum
    // would alter the new one.
    SetLe32(&bytes_[field], 0);
    uint64_t sum = 0;
    for (size_t i = 0; i < bytes_.size(); i += 2) {
        // In a file of odd length the last byte counts as a word whose high byte is 0.
        sum += i + 1 < bytes_.size() ? Le16(&bytes_[i]) : bytes_[i];
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    // The last fold in the loop can leave 0x10000, which this one brings back to 16 bits.
    sum = (sum & 0xFFFF) + (sum >> 16);
    SetLe32(&bytes_[field], static_cast<uint32_t>(sum + bytes_.size()));
}

}  // namespace qarc
