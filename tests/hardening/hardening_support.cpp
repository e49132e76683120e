// hardening_support.cpp — the sample archive and the sandbox check.
#include "tests/hardening/hardening_support.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "fuzz/fuzz_support.h"

namespace hardening {

namespace {

uint32_t g_random = 2024;
uint8_t NextByte() {
    g_random ^= g_random << 13;
    g_random ^= g_random >> 17;
    g_random ^= g_random << 5;
    return uint8_t(g_random >> 24);
}

std::vector<uint8_t> Text(size_t size, const char* const* words, size_t wordCount) {
    std::vector<uint8_t> out;
    while (out.size() < size)
        for (const char* c = words[NextByte() % wordCount]; *c && out.size() < size; ++c) out.push_back(uint8_t(*c));
    return out;
}

encoder::Entry Entry(const char* name, std::vector<uint8_t> data, uint16_t dosTime) {
    encoder::Entry entry;
    entry.name = name;
    entry.data = std::move(data);
    entry.dosTime = dosTime;
    entry.dosDate = 0x2142;
    return entry;
}

SampleArchive MakeSample() {
    static const char* const words[] = {"volume ", "window ", "entry ", "stream ", "bit ", "match ", "\r\n"};
    SampleArchive sample;
    std::vector<uint8_t> first = Text(1100, words, 7);
    std::vector<uint8_t> noise(90);
    for (uint8_t& b : noise) b = NextByte();
    std::vector<uint8_t> runs;
    while (runs.size() < 600) runs.insert(runs.end(), 1 + NextByte() % 120, NextByte());
    std::vector<uint8_t> last(first.begin() + 200, first.begin() + 330);  // matches into the first entry
    sample.entries = {Entry("README.TXT", first, 0x6021), Entry("SUB\\NOISE.BIN", noise, 0x6022),
                      Entry("EMPTY.DAT", {}, 0x6023), Entry("SUB\\DEEP\\RUNS.BIN", runs, 0x6024),
                      Entry("LAST.TXT", last, 0x6025)};
    encoder::Options options;
    options.windowBits = 10;  // the first entry is flushed in the middle, and its pending bytes wrap
    options.maxVolumeSize = 160;
    std::string error;
    if (!encoder::EncodeArchive(sample.entries, options, &sample.volumes, &error))
        throw std::runtime_error("the sample archive cannot be encoded: " + error);
    return sample;
}

}  // namespace

size_t SampleArchive::TotalBytes() const {
    size_t total = 0;
    for (const auto& volume : volumes) total += volume.size();
    return total;
}

const SampleArchive& Sample() {
    static const SampleArchive sample = MakeSample();
    return sample;
}

Sandbox::Sandbox(const std::vector<std::vector<uint8_t>>& volumes) {
    std::filesystem::create_directory(testing_support::Native(dir_ / "V"));
    std::filesystem::create_directory(testing_support::Native(dir_ / "D"));
    for (size_t v = 0; v < volumes.size(); ++v) {
        const std::string path = v == 0 ? ArchivePath() : encoder::VolumeName(ArchivePath(), int(v + 1));
        testing_support::WriteFileBytes(path, volumes[v]);
    }
    for (const fuzzing::TreeItem& item : fuzzing::ListTree(testing_support::Native(dir_.path())))
        before_.insert(item.name);
}

void Landing::Extracted(const char* storedName, const std::vector<uint8_t>& bytes) {
    files_[fuzzing::LandingKey(fuzzing::AppendedPart(storedName, keepPath_))] = File{bytes, true, int64_t(bytes.size())};
}

void Landing::ExtractedOfSize(const char* storedName, int32_t size) {
    files_[fuzzing::LandingKey(fuzzing::AppendedPart(storedName, keepPath_))] = File{{}, false, size};
}

void Landing::Failed(const char*, bool) {
    // Created or not, a failed entry never takes its name: an earlier file of that name stays as
    // it was, and nothing of the failed one is left.
}

std::string Landing::Mismatch(const Sandbox& sandbox, int* checksumCollisions) const {
    std::map<std::string, const File*> missing;
    for (const auto& [key, file] : files_) missing[key] = &file;
    for (const fuzzing::TreeItem& item : fuzzing::ListTree(testing_support::Native(sandbox.dir().path()))) {
        if (sandbox.before().count(item.name) != 0) continue;
        if (item.name.compare(0, 2, "D/") != 0) return "made outside the destination: " + item.name;
        if (item.isDirectory) continue;
        auto it = files_.find(fuzzing::LandingKey(item.name.substr(2)));
        if (it == files_.end()) return "left behind: " + item.name;
        std::ifstream in(item.path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const File& expected = it->second;
        if (expected.bytesKnown ? bytes != expected.bytes : int64_t(bytes.size()) != expected.size) {
            // Damage that the entry's 16-bit checksum cannot see (the same change twice, a multiple
            // of 16 bytes apart, cancels in its rotation) comes out as a sound entry; the reader has
            // no way to tell, so such a case is counted, not failed, when the caller allows it.
            const bool undetectable = expected.bytesKnown && bytes.size() == expected.bytes.size() &&
                                      encoder::EntryChecksum(bytes.data(), bytes.size()) ==
                                          encoder::EntryChecksum(expected.bytes.data(), expected.bytes.size());
            if (!undetectable || checksumCollisions == nullptr) return "not byte for byte: " + item.name;
            ++*checksumCollisions;
        }
        missing.erase(it->first);
    }
    if (!missing.empty()) return "reported as extracted but absent: " + missing.begin()->first;
    return "";
}

}  // namespace hardening
