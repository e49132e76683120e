// make_seeds.cpp — writes the seed corpora of the three harnesses from archives made by the encoder.
//
//   make_seeds <directory>     writes <directory>/reader, /volume and /decoder
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "encoder/archive_encoder.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// A fixed start makes every run draw the same numbers. All generators share this state, so a seed
// added in the middle changes the contents of those made after it. It must not start at zero,
// which the shifts and xors would map to zero for good.
uint32_t g_random = 12345;
uint32_t NextRandom() {
    g_random ^= g_random << 13;
    g_random ^= g_random >> 17;
    g_random ^= g_random << 5;
    return g_random;
}

Bytes Random(size_t size) {
    Bytes out(size);
    for (uint8_t& b : out) b = uint8_t(NextRandom() >> 24);
    return out;
}

// Only seven words are drawn, so matches turn up even at short distances. The last word is cut off
// where needed to return exactly size bytes.
Bytes Text(size_t size) {
    static const char* const words[] = {"window ", "match ", "of ", "the ", "literal ", "bytes, ", "stream. "};
    Bytes out;
    while (out.size() < size)
        for (const char* c = words[NextRandom() % 7]; *c && out.size() < size; ++c) out.push_back(uint8_t(*c));
    return out;
}

// Each run is 1 to 300 equal bytes long, the last one shortened to what is left of size.
Bytes Runs(size_t size) {
    Bytes out;
    while (out.size() < size) out.insert(out.end(), std::min<size_t>(size - out.size(), 1 + NextRandom() % 300), uint8_t(NextRandom()));
    return out;
}

encoder::Entry Entry(const std::string& name, Bytes data) {
    encoder::Entry entry;
    entry.name = name;
    entry.data = std::move(data);
    entry.dosTime = 0x6021;
    entry.dosDate = 0x2142;
    return entry;
}

Bytes Encode(const std::vector<encoder::Entry>& entries, int windowBits, uint8_t reserved = 0) {
    encoder::Options options;
    options.windowBits = windowBits;
    // The reader harness takes keepPath from the low bit of this header byte, so 1 makes a seed
    // that extracts with paths and 0 one that uses the file name part.
    options.reserved = reserved;
    Bytes stream;
    std::string error;
    if (!encoder::EncodeArchiveStream(entries, options, &stream, &error)) {
        std::fprintf(stderr, "make_seeds: %s\n", error.c_str());
        std::exit(1);
    }
    return stream;
}

void Write(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Volume harness input: control byte, cut shares, whole-byte count, then the data.
Bytes VolumeInput(uint8_t control, const std::vector<uint16_t>& shares, uint8_t wholeBytes, const Bytes& body) {
    // The count shares the byte with the flags: control must leave bits 0-3 clear, and at most 15
    // shares fit. Seven failed allocations and one share give 0xE0 | 1 = 0xE1.
    Bytes out{uint8_t(control | shares.size())};
    for (uint16_t share : shares) {
        // Low byte first, as the harness puts it together: 3000 is 0x0BB8 and is stored as B8 0B.
        out.push_back(uint8_t(share));
        out.push_back(uint8_t(share >> 8));
    }
    out.push_back(wholeBytes);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Decoder harness input: window bits, entry count, sizes, then the compressed stream of entries
// without names, which starts behind the header and 10 directory bytes per entry.
Bytes DecoderInput(int windowBits, const std::vector<Bytes>& contents, int sizeSlack = 0) {
    std::vector<encoder::Entry> entries;
    for (const Bytes& c : contents) entries.push_back(Entry("", c));
    Bytes archive = Encode(entries, windowBits);
    // The count is stored less one, so eight entries give 7. At least one entry is needed, as none
    // would wrap to 255.
    Bytes out{uint8_t(windowBits), uint8_t(contents.size() - 1)};
    for (const Bytes& c : contents) {
        // The slack changes only the size told to the decoder, not the stream: 2000 bytes with a
        // slack of -1 are announced as 1999.
        uint32_t size = uint32_t(int(c.size()) + sizeSlack);
        out.push_back(uint8_t(size));
        out.push_back(uint8_t(size >> 8));
        out.push_back(uint8_t(size >> 16));
        out.push_back(uint8_t(size >> 24));
    }
    // With two entries, 8 + 10 * 2 = 28 bytes are skipped.
    out.insert(out.end(), archive.begin() + long(8 + 10 * contents.size()), archive.end());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds <directory>\n");
        return 2;
    }
    const fs::path root = argv[1];

    const std::vector<encoder::Entry> mixed = {
        Entry("A.TXT", Text(500)), Entry("SUB\\B.BIN", Random(200)), Entry("EMPTY", {}),
        Entry("\\LEAD\\C.TXT", Runs(1000)), Entry("MY DIR\\D.TXT", Text(60))};
    std::vector<encoder::Entry> longExtra = {Entry("X.DAT", Text(300))};
    longExtra[0].extra = std::string(200, 'e');
    // Names that climb up, name a drive or start at the root, then a plain one. The reader harness
    // checks that nothing lands outside its destination.
    const std::vector<encoder::Entry> hostile = {Entry("..\\UP.TXT", Text(20)), Entry("C:\\DRIVE.TXT", Text(20)),
                                                 Entry("\\ROOT.TXT", Text(20)), Entry("OK.TXT", Text(20))};

    // The volume seeds below pick archives by position (1, 2 and 4), so a new one belongs at the
    // end.
    const std::vector<std::pair<std::string, Bytes>> archives = {
        {"empty", Encode({}, 10)},
        {"one-text-window10", Encode({Entry("T.TXT", Text(3000))}, 10, 1)},
        {"mixed-window12", Encode(mixed, 12)},
        {"mixed-window12-keep-path", Encode(mixed, 12, 1)},
        {"window9", Encode({Entry("A", Text(700)), Entry("B", Random(300))}, 9)},
        {"window16-runs", Encode({Entry("R.BIN", Runs(4000))}, 16, 1)},
        {"long-extra", Encode(longExtra, 11)},
        {"hostile-names", Encode(hostile, 10, 1)},
        {"hostile-names-file-part", Encode(hostile, 10, 0)},
        {"across-entries", Encode({Entry("P", Text(400)), Entry("Q", Text(400)), Entry("P", Text(10))}, 10)},
    };
    for (const auto& [name, bytes] : archives) Write(root / "reader" / name, bytes);

    const Bytes& mixedArchive = archives[2].second;
    Write(root / "volume" / "one-volume", VolumeInput(0, {}, 40, mixedArchive));
    // The rest always forms one more volume, so three cuts make four: 100 bytes, then the number
    // and 1 byte, then the number alone, then the number and all that remains.
    Write(root / "volume" / "three-volumes", VolumeInput(0, {100, 1, 0}, 8, mixedArchive));
    // Twelve cuts make thirteen volumes, which takes the file names past "v.009" to "v.010" and
    // beyond. With no whole bytes, reading starts with bits.
    Write(root / "volume" / "many-small", VolumeInput(0, {3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41}, 0, archives[1].second));
    Write(root / "volume" / "empty-first", VolumeInput(0, {0, 50}, 255, archives[4].second));
    // Seven failed allocations shrink the buffer by 7 * 2048 = 14336 bytes. The data is split into
    // 3000 and 4000 bytes.
    Write(root / "volume" / "small-buffer", VolumeInput(7 << 5, {3000}, 16, Random(7000)));
    Write(root / "volume" / "raw-numbers", VolumeInput(16, {20, 2}, 3, Bytes{0x44, 0x53, 1, 90, 0, 0, 10, 0, 2, 0, 9, 9, 9}));

    Write(root / "decoder" / "text-window10", DecoderInput(10, {Text(3000), Random(100)}));
    Write(root / "decoder" / "window9", DecoderInput(9, {Text(1200)}));
    Write(root / "decoder" / "runs-window16", DecoderInput(16, {Runs(20000), {}, Text(50)}));
    // Empty entries stand first, next to each other and last, around the only one with data.
    Write(root / "decoder" / "zero-sizes", DecoderInput(12, {{}, {}, Text(10), {}}));
    Write(root / "decoder" / "size-too-small", DecoderInput(10, {Text(2000)}, -1));
    Write(root / "decoder" / "size-too-large", DecoderInput(10, {Runs(2000), Text(30)}, 5));
    Write(root / "decoder" / "eight-entries", DecoderInput(11, {Text(100), Text(200), Runs(300), Random(50), Text(400), {}, Text(5), Runs(900)}));
    return 0;
}
