// pe_image.cpp — the headers of a PE file and the resource section's place in it.
#include "tools/disc/pe_image.h"

#include <algorithm>
#include <cstring>

#include "tools/disc/byte_order.h"

namespace qarc {
namespace {

constexpr size_t kSectionEntry = 40;
constexpr uint32_t kResourceDirectory = 2, kSecurityDirectory = 4;
constexpr uint32_t kInitialisedReadOnlyData = 0x40000040u;

uint32_t AlignUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

bool Fail(const std::string& text, std::string* error) {
    *error = text;
    return false;
}

}  // namespace

bool PeImage::Parse(std::vector<uint8_t> bytes, std::string* error) {
    bytes_ = std::move(bytes);
    sections_.clear();
    if (bytes_.size() < 0x40 || bytes_[0] != 'M' || bytes_[1] != 'Z') return Fail("not a Windows program (no MZ header)", error);
    const size_t pe = Le32(&bytes_[0x3C]);
    if (pe > bytes_.size() - 24 || std::memcmp(&bytes_[pe], "PE\0\0", 4) != 0)
        return Fail("not a Windows program (no PE header)", error);
    coffHeader_ = pe + 4;
    optionalHeader_ = coffHeader_ + 20;
    const size_t optionalSize = Le16(&bytes_[coffHeader_ + 16]);
    const size_t sectionCount = Le16(&bytes_[coffHeader_ + 2]);
    if (optionalHeader_ + optionalSize > bytes_.size() || optionalSize < 2) return Fail("PE optional header cut short", error);
    const uint16_t magic = Le16(&bytes_[optionalHeader_]);
    if (magic != 0x10B && magic != 0x20B) return Fail("unknown PE optional header", error);
    const size_t directoriesAt = magic == 0x10B ? 96 : 112;
    if (optionalSize < directoriesAt) return Fail("PE optional header cut short", error);
    directoryCount_ = Le32(&bytes_[optionalHeader_ + directoriesAt - 4]);
    if (directoryCount_ > (optionalSize - directoriesAt) / 8) return Fail("PE data directories cut short", error);
    directories_ = optionalHeader_ + directoriesAt;
    sectionAlignment_ = Le32(&bytes_[optionalHeader_ + 32]);
    fileAlignment_ = Le32(&bytes_[optionalHeader_ + 36]);
    headersSize_ = Le32(&bytes_[optionalHeader_ + 60]);
    if (fileAlignment_ == 0 || sectionAlignment_ == 0 || (fileAlignment_ & (fileAlignment_ - 1)) != 0 ||
        (sectionAlignment_ & (sectionAlignment_ - 1)) != 0)
        return Fail("PE alignments are not powers of two", error);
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
        if (s.rawSize != 0 && (s.rawPointer > bytes_.size() || s.rawSize > bytes_.size() - s.rawPointer))
            return Fail("a PE section lies beyond the end of the file", error);
        sections_.push_back(s);
    }
    return true;
}

size_t PeImage::ResourceSectionIndex() const {
    if (directoryCount_ <= kResourceDirectory) return sections_.size();
    const uint32_t rva = Le32(&bytes_[directories_ + 8 * kResourceDirectory]);
    if (rva == 0) return sections_.size();
    for (size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i].rva == rva) return i;
    return sections_.size();
}

bool PeImage::ReadResources(ResourceSet* set, std::string* error) const {
    set->items().clear();
    const size_t index = ResourceSectionIndex();
    if (index == sections_.size()) {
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

bool PeImage::ReplaceResources(const ResourceSet& set, std::string* error) {
    if (directoryCount_ <= kResourceDirectory) return Fail("the program has no resource directory entry", error);
    if (directoryCount_ > kSecurityDirectory && Le32(&bytes_[directories_ + 8 * kSecurityDirectory + 4]) != 0)
        return Fail("the program is signed; its signature would not match a changed copy", error);
    const uint32_t checksumBefore = Le32(&bytes_[optionalHeader_ + 64]);
    size_t index = ResourceSectionIndex();

    uint32_t imageEnd = 0;  // first address after every section
    size_t fileEnd = 0;     // first byte after every section's data
    for (const Section& s : sections_) {
        imageEnd = std::max(imageEnd, AlignUp(s.rva + std::max(s.virtualSize, s.rawSize), sectionAlignment_));
        fileEnd = std::max(fileEnd, size_t{s.rawPointer} + s.rawSize);
    }
    std::vector<uint8_t> encoded;
    bool placed = false;
    if (index < sections_.size()) {
        Section& s = sections_[index];
        encoded = EncodeResourceSection(set, s.rva);
        // Room in memory: up to the next section's address, or anything when this one is the last.
        uint32_t memoryRoom = UINT32_MAX;
        for (const Section& other : sections_)
            if (other.rva > s.rva) memoryRoom = std::min(memoryRoom, other.rva - s.rva);
        const bool lastInFile = size_t{s.rawPointer} + s.rawSize == bytes_.size();
        if (encoded.size() <= memoryRoom && (encoded.size() <= s.rawSize || lastInFile)) {
            const uint32_t rawSize = std::max(s.rawSize, AlignUp(static_cast<uint32_t>(encoded.size()), fileAlignment_));
            bytes_.resize(std::max(bytes_.size(), size_t{s.rawPointer} + rawSize), 0);
            std::fill(bytes_.begin() + s.rawPointer, bytes_.begin() + s.rawPointer + rawSize, 0);
            std::copy(encoded.begin(), encoded.end(), bytes_.begin() + s.rawPointer);
            s.rawSize = rawSize;
            s.virtualSize = static_cast<uint32_t>(encoded.size());
            WriteSection(index);
            placed = true;
        }
    }
    if (!placed) {
        // A new last section, after everything the file holds (a symbol table included).
        // The headers end where the first section's data begins, whatever they say of themselves.
        size_t headersEnd = std::min<size_t>(headersSize_, bytes_.size());
        for (const Section& other : sections_)
            if (other.rawSize != 0) headersEnd = std::min<size_t>(headersEnd, other.rawPointer);
        if (sectionTableEnd_ + kSectionEntry > headersEnd)
            return Fail("no room in the program's headers for another section", error);
        for (size_t i = sectionTableEnd_; i < sectionTableEnd_ + kSectionEntry; ++i)
            if (bytes_[i] != 0) return Fail("no room in the program's headers for another section", error);
        Section s;
        s.header = sectionTableEnd_;
        s.rva = imageEnd;
        encoded = EncodeResourceSection(set, s.rva);
        s.virtualSize = static_cast<uint32_t>(encoded.size());
        s.rawPointer = AlignUp(static_cast<uint32_t>(std::max(bytes_.size(), fileEnd)), fileAlignment_);
        s.rawSize = AlignUp(s.virtualSize, fileAlignment_);
        bytes_.resize(s.rawPointer, 0);
        bytes_.insert(bytes_.end(), encoded.begin(), encoded.end());
        bytes_.resize(size_t{s.rawPointer} + s.rawSize, 0);
        std::memcpy(&bytes_[s.header], ".rsrc\0\0\0", 8);
        SetLe32(&bytes_[s.header + 36], kInitialisedReadOnlyData);
        if (index < sections_.size()) {
            // Two sections of one name would leave readers guessing which holds the resources.
            std::memcpy(&bytes_[sections_[index].header], ".rsrc0\0\0", 8);
        }
        sections_.push_back(s);
        WriteSection(sections_.size() - 1);
        SetLe16(&bytes_[coffHeader_ + 2], static_cast<uint16_t>(sections_.size()));
        sectionTableEnd_ += kSectionEntry;
        index = sections_.size() - 1;
    }
    const Section& s = sections_[index];
    SetLe32(&bytes_[directories_ + 8 * kResourceDirectory], s.rva);
    SetLe32(&bytes_[directories_ + 8 * kResourceDirectory + 4], static_cast<uint32_t>(encoded.size()));
    SetLe32(&bytes_[optionalHeader_ + 56], std::max(imageEnd, AlignUp(s.rva + s.virtualSize, sectionAlignment_)));
    if (checksumBefore != 0) UpdateChecksum();
    return true;
}

bool PeImage::RefreshChecksum() {
    const uint32_t before = Le32(&bytes_[optionalHeader_ + 64]);
    if (before == 0) return false;
    UpdateChecksum();
    return Le32(&bytes_[optionalHeader_ + 64]) != before;
}

void PeImage::UpdateChecksum() {
    const size_t field = optionalHeader_ + 64;
    SetLe32(&bytes_[field], 0);
    uint64_t sum = 0;
    for (size_t i = 0; i < bytes_.size(); i += 2) {
        sum += i + 1 < bytes_.size() ? Le16(&bytes_[i]) : bytes_[i];
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    SetLe32(&bytes_[field], static_cast<uint32_t>(sum + bytes_.size()));
}

}  // namespace qarc
