// c_reader_fuzzer.cpp — the C interface (quillon.h) on one arbitrary archive handed out as volumes of
// the caller's. The input is the archive's bytes; its last byte picks how many cuts make volumes (0
// to 7, each placed by two bytes before it), the size of each read (a volume's bytes may come one at
// a time) and the extraction's flags. Every entry is read (bytes counted against its size), the
// information calls are asked, then the archive is opened anew and extracted with QUILLON_GO_ON into
// a fresh destination. Afterwards nothing may exist outside the destination, and inside it only the
// files of entries whose outcome was QUILLON_OK, each of its entry's size.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "quillon.h"

using fuzzing::Check;

namespace {

struct Volumes {
    std::vector<std::vector<uint8_t>> bytes;  // volume 1 first; later ones begin with their number
    size_t piece = 0;                         // most bytes a read gives; 0: as many as asked
    struct Open {
        const std::vector<uint8_t>* bytes;
        size_t at;
        bool inUse;
    } open{nullptr, 0, false};
};

quillon_volume_source SourceOf(Volumes* volumes) {
    quillon_volume_source source;
    source.context = volumes;
    source.open = [](void* context, int number) -> void* {
        auto* v = static_cast<Volumes*>(context);
        Check(!v->open.inUse, "a volume opened while another is open");
        if (number < 1 || size_t(number) > v->bytes.size()) return nullptr;
        v->open = {&v->bytes[size_t(number) - 1], 0, true};
        return &v->open;
    };
    source.read = [](void* context, void* volume, void* buffer, size_t size) -> ptrdiff_t {
        auto* v = static_cast<Volumes*>(context);
        auto* open = static_cast<Volumes::Open*>(volume);
        Check(open == &v->open && open->inUse, "a read of a volume that is not open");
        size_t n = std::min(size, open->bytes->size() - open->at);
        if (v->piece != 0) n = std::min(n, v->piece);
        if (n > 0) std::memcpy(buffer, open->bytes->data() + open->at, n);
        open->at += n;
        return ptrdiff_t(n);
    };
    source.close = [](void* context, void* volume) {
        auto* v = static_cast<Volumes*>(context);
        Check(volume == &v->open && v->open.inUse, "a close of a volume that is not open");
        v->open.inUse = false;
    };
    return source;
}

// The archive's bytes cut where the trailer says, each later volume given its number.
Volumes Cut(const uint8_t* data, size_t size, unsigned* flags) {
    Volumes volumes;
    const uint8_t control = size > 0 ? data[size - 1] : 0;
    const size_t cuts = control & 7u;
    const size_t trailer = size > 0 ? 1 + 2 * cuts : 0;
    const size_t length = size >= trailer ? size - trailer : 0;
    std::vector<size_t> at;
    for (size_t i = 0; i < cuts && size >= trailer; ++i) {
        const size_t value = size_t(data[length + 2 * i]) | size_t(data[length + 2 * i + 1]) << 8;
        at.push_back(length == 0 ? 0 : value % (length + 1));
    }
    std::sort(at.begin(), at.end());
    at.push_back(length);
    size_t from = 0;
    for (size_t end : at) {
        std::vector<uint8_t> volume;
        if (!volumes.bytes.empty()) {
            const size_t number = volumes.bytes.size() + 1;
            volume = {uint8_t(number), uint8_t(number >> 8)};
        }
        volume.insert(volume.end(), data + from, data + end);
        volumes.bytes.push_back(volume);
        from = end;
    }
    const unsigned pieceBits = (control >> 3) & 3u;  // reads of 1, 7, 300 bytes or as asked
    volumes.piece = pieceBits == 0 ? 1 : pieceBits == 1 ? 7 : pieceBits == 2 ? 300 : 0;
    *flags = QUILLON_GO_ON | ((control & 0x20) != 0 ? QUILLON_JUNK_PATHS : 0u) | ((control & 0x40) != 0 ? QUILLON_OVERWRITE : 0u);
    return volumes;
}

int CountBytes(void* context, const void*, size_t count) {
    *static_cast<uint64_t*>(context) += count;
    return 1;
}

// Where quillon_extract puts an entry whose UTF-8 name is name.
std::string LandingOf(const std::string& name, bool junk) {
    if (!junk) return fuzzing::LandingKey(name);
    const size_t slash = name.find_last_of("/\\");
    return fuzzing::LandingKey(slash == std::string::npos ? name : name.substr(slash + 1));
}

struct Landed {
    uint64_t size = 0;
    int entries = 0;  // more than one: sizes are not compared
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 7 && data[0] == 0x44 && data[1] == 0x53 && (data[6] & 31) > fuzzing::kMaxFuzzedWindowBits) return 0;
    unsigned flags = 0;
    Volumes volumes = Cut(data, size, &flags);
    const quillon_volume_source source = SourceOf(&volumes);

    fuzzing::Scratch scratch;
    fuzzing::MakeDir(scratch.Native("d"));
    quillon_reader* reader = quillon_reader_new();
    Check(reader != nullptr, "no reader");

    if (quillon_open_volumes(reader, &source) == QUILLON_OK) {
        const int32_t count = quillon_entry_count(reader);
        quillon_archive_info info;
        Check(quillon_archive_information(reader, &info) == QUILLON_OK, "no information on an open archive");
        Check(info.entry_count == count && info.next_entry == 0, "information disagrees with the directory");
        int status = QUILLON_OK;
        for (int32_t i = 0; i < count; ++i) {
            quillon_entry_info entry;
            Check(quillon_entry(reader, i, &entry) == QUILLON_OK, "a listed entry cannot be had");
            Check(entry.name != nullptr && entry.stored_name != nullptr && entry.extra != nullptr, "an entry has no texts");
            uint64_t got = 0;
            const int read = quillon_read_entry(reader, i, CountBytes, &got);
            if (read == QUILLON_OK) Check(got == entry.size, "an entry read whole has another size");
            if (status != QUILLON_OK && status != QUILLON_CHECKSUM_ERROR && status != QUILLON_DIGEST_MISMATCH)
                Check(read == status, "a failure that leaves the stream out of step does not repeat");
            if (read != QUILLON_OK) status = read;
            quillon_failure failure;
            quillon_last_failure(reader, &failure);
            Check(failure.status == read, "the failure record disagrees with the call");
        }
        quillon_entry_info past;
        Check(quillon_entry(reader, count, &past) == QUILLON_BAD_INDEX, "an entry past the end");
        Check(quillon_archive_information(reader, &info) == QUILLON_OK, "no information after reading");
        Check(info.volumes_opened >= 1 && quillon_volume_path(reader, info.volumes_opened) == nullptr,
              "volume paths past those opened");
    }

    std::map<std::string, Landed> landed;
    if (quillon_open_volumes(reader, &source) == QUILLON_OK) {
        struct Seen {
            quillon_reader* reader;
            std::vector<int> outcome;
        } seen{reader, std::vector<int>(size_t(quillon_entry_count(reader)), -1)};
        quillon_extract_hooks hooks{};
        hooks.context = &seen;
        hooks.done = [](void* context, int32_t entry, int status) {
            auto* s = static_cast<Seen*>(context);
            Check(entry >= 0 && size_t(entry) < s->outcome.size() && s->outcome[size_t(entry)] == -1, "an outcome twice");
            s->outcome[size_t(entry)] = status;
            // From inside the reader's call, every call that changes it is refused.
            Check(quillon_read_entry(s->reader, entry, nullptr, nullptr) == QUILLON_INVALID_ARGUMENT, "a call from inside");
        };
        quillon_set_extract_hooks(reader, &hooks);
        const int extracted = quillon_extract(reader, -1, scratch.Native("d").c_str(), flags);
        int first = QUILLON_OK;
        for (size_t i = 0; i < seen.outcome.size(); ++i) {
            if (seen.outcome[i] == -1) continue;
            if (first == QUILLON_OK) first = seen.outcome[i];
            if (seen.outcome[i] != QUILLON_OK) continue;
            quillon_entry_info entry;
            quillon_entry(reader, int32_t(i), &entry);
            Landed& l = landed[LandingOf(entry.name, (flags & QUILLON_JUNK_PATHS) != 0)];
            l.size = entry.size;
            ++l.entries;
        }
        Check(extracted == first, "quillon_extract does not return the first entry's failure");
        // A failed entry's name may still be another entry's: sizes there are not compared.
        for (size_t i = 0; i < seen.outcome.size(); ++i) {
            if (seen.outcome[i] == QUILLON_OK || seen.outcome[i] == -1) continue;
            quillon_entry_info entry;
            quillon_entry(reader, int32_t(i), &entry);
            auto it = landed.find(LandingOf(entry.name, (flags & QUILLON_JUNK_PATHS) != 0));
            if (it != landed.end()) it->second.entries += 2;
        }
    }
    quillon_reader_free(reader);
    Check(!volumes.open.inUse, "a volume left open by a freed reader");

    for (const fuzzing::TreeItem& item : fuzzing::ListTree(scratch.Native())) {
        if (item.name == "d") continue;
        Check(item.name.compare(0, 2, "d/") == 0, "something was made outside the destination");
        if (item.isDirectory) continue;
        auto it = landed.find(fuzzing::LandingKey(item.name.substr(2)));
        if (it == landed.end()) fuzzing::Fail("a file is left that no extracted entry accounts for: " + item.name);
        Check(it->second.entries > 1 || uint64_t(item.size) == it->second.size, "an extracted file has the wrong size");
    }
    return 0;
}
