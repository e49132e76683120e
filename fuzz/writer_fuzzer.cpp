// writer_fuzzer.cpp — the C writer (quillon_writer.h) and the C reader as a round trip. The input
// chooses the options (window, volume size, parser or level), up to eight entries (names
// from a small alphabet with separators, dots and spaces; sizes; whether a SHA-256 is stored) and
// their bytes. An archive the writer finishes must read back through quillon_open_volumes with the
// same names, sizes and bytes, each entry verified; bytes given with a digest they do not have must
// lose the archive. Names the writer refuses are left out.
#include <array>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "quillon.h"

using fuzzing::Check;

namespace {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool More() const { return at_ < size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    size_t Take(size_t count, std::vector<uint8_t>* out) {
        const size_t n = std::min(count, size_ - at_);
        out->insert(out->end(), data_ + at_, data_ + at_ + n);
        at_ += n;
        return n;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

struct Entry {
    std::string name;
    std::vector<uint8_t> bytes;
    bool digest = false;
};

std::string NameFrom(Input& in) {
    static const char kAlphabet[] = "abcXYZ019._- /\\\xC3\xA9";  // the last two bytes are é in UTF-8
    const size_t length = 1 + in.Byte() % 12;
    std::string name;
    for (size_t i = 0; i < length; ++i) name += kAlphabet[in.Byte() % (sizeof kAlphabet - 1)];
    return name;
}

// The write callback's volumes, in memory.
int Keep(void* context, int volume, const void* bytes, size_t count) {
    auto* volumes = static_cast<std::vector<std::vector<uint8_t>>*>(context);
    Check(volume >= 1 && size_t(volume) >= volumes->size() && size_t(volume) <= volumes->size() + 1,
          "volumes handed out of order");
    if (size_t(volume) > volumes->size()) volumes->emplace_back();
    const auto* b = static_cast<const uint8_t*>(bytes);
    volumes->back().insert(volumes->back().end(), b, b + count);
    return 1;
}

struct Reading {
    const std::vector<std::vector<uint8_t>>* volumes;
    size_t at = 0;
    bool open = false;
};

quillon_volume_source SourceOf(Reading* reading) {
    quillon_volume_source source;
    source.context = reading;
    source.open = [](void* context, int number) -> void* {
        auto* r = static_cast<Reading*>(context);
        if (number < 1 || size_t(number) > r->volumes->size()) return nullptr;
        r->at = size_t(number) - 1;
        r->open = true;
        return new size_t(0);
    };
    source.read = [](void* context, void* volume, void* buffer, size_t size) -> ptrdiff_t {
        auto* r = static_cast<Reading*>(context);
        size_t& offset = *static_cast<size_t*>(volume);
        const std::vector<uint8_t>& bytes = (*r->volumes)[r->at];
        const size_t n = std::min(size, bytes.size() - offset);
        if (n > 0) std::memcpy(buffer, bytes.data() + offset, n);
        offset += n;
        return ptrdiff_t(n);
    };
    source.close = [](void* context, void* volume) {
        static_cast<Reading*>(context)->open = false;
        delete static_cast<size_t*>(volume);
    };
    return source;
}

int Collect(void* context, const void* bytes, size_t count) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
    return 1;
}

// A SHA-256 the writer is to store: the digest's own tests check the algorithm; here any 32 bytes do
// for bytes whose digest the harness does not compute, so the writer must refuse them.
std::array<unsigned char, 32> NotTheDigest() {
    std::array<unsigned char, 32> digest{};
    digest.fill(0xA5);
    return digest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const uint8_t options = in.Byte();
    const int64_t windowBits = 9 + (options & 7);
    const uint8_t volumeByte = in.Byte();
    const int64_t volumeSize = volumeByte < 128 ? 0 : 3 + (volumeByte - 128) * 37;
    std::vector<Entry> entries;
    const size_t count = in.Byte() % 9;
    for (size_t i = 0; i < count; ++i) {
        Entry e;
        e.name = NameFrom(in);
        const uint8_t sizeByte = in.Byte();
        e.digest = (sizeByte & 0x80) != 0;
        in.Take(size_t(sizeByte & 0x7F) * 23, &e.bytes);
        entries.push_back(std::move(e));
    }

    quillon_writer* writer = quillon_writer_new();
    Check(writer != nullptr, "no writer");
    std::vector<std::vector<uint8_t>> volumes;
    Check(quillon_writer_set_option(writer, QUILLON_WRITER_WINDOW_BITS, windowBits) == QUILLON_OK, "window refused");
    Check(quillon_writer_set_option(writer, QUILLON_WRITER_VOLUME_SIZE, volumeSize) == QUILLON_OK, "volume size refused");
    if ((options & 8) != 0) quillon_writer_set_option(writer, QUILLON_WRITER_LEVEL, (options >> 4) % 10);
    else quillon_writer_set_option(writer, QUILLON_WRITER_PARSER, (options >> 4) % 3);
    Check(quillon_writer_to_callback(writer, Keep, &volumes) == QUILLON_OK, "callback refused");
    std::vector<Entry> stored;
    bool wrongDigest = false;
    for (const Entry& e : entries) {
        // A wrong digest is given only for an entry with bytes, which the writer then refuses.
        const bool giveDigest = e.digest && !e.bytes.empty();
        const std::array<unsigned char, 32> digest = NotTheDigest();
        const int added = giveDigest ? quillon_writer_add_entry_sha256(writer, e.name.c_str(), 315532800, e.bytes.size(), digest.data())
                                     : quillon_writer_add_entry(writer, e.name.c_str(), 315532800, e.bytes.size());
        if (added == QUILLON_UNSAFE_NAME) continue;
        Check(added == QUILLON_OK, "an entry refused for another reason than its name");
        wrongDigest = wrongDigest || giveDigest;
        stored.push_back(e);
    }
    for (const Entry& e : stored)
        if (!e.bytes.empty()) quillon_writer_write(writer, e.bytes.data(), e.bytes.size());
    const int finished = quillon_writer_finish(writer);
    quillon_writer_free(writer);
    if (wrongDigest) {
        Check(finished == QUILLON_DIGEST_MISMATCH, "bytes that differ from the digest given were written");
        return 0;
    }
    Check(finished == QUILLON_OK, "the writer did not finish an archive of accepted entries");

    quillon_reader* reader = quillon_reader_new();
    Reading reading{&volumes};
    const quillon_volume_source source = SourceOf(&reading);
    Check(quillon_open_volumes(reader, &source) == QUILLON_OK, "the writer's archive does not open");
    Check(quillon_entry_count(reader) == int32_t(stored.size()), "another number of entries");
    for (int32_t i = 0; i < quillon_entry_count(reader); ++i) {
        quillon_entry_info info;
        Check(quillon_entry(reader, i, &info) == QUILLON_OK, "an entry cannot be had");
        std::string expected = stored[size_t(i)].name;
        for (char& c : expected)
            if (c == '\\') c = '/';
        Check(info.name == expected, "a name does not read back");
        Check(info.size == stored[size_t(i)].bytes.size(), "a size does not read back");
        std::vector<uint8_t> bytes;
        Check(quillon_read_entry(reader, i, Collect, &bytes) == QUILLON_OK, "an entry does not verify");
        Check(bytes == stored[size_t(i)].bytes, "an entry's bytes do not read back");
    }
    quillon_reader_free(reader);
    Check(!reading.open, "a volume left open");
    return 0;
}
