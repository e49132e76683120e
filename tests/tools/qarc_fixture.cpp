// qarc_fixture.cpp — sample files and the scratch directory's helpers.
#include "tests/tools/qarc_fixture.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace qarc_testing {

namespace fs = std::filesystem;

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    // The standard fixes mt19937's sequence, so a seed gives the same bytes on every platform;
    // each draw keeps its low eight bits.
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

std::vector<SampleFile> SampleTree() {
    std::string text;
    // The number stays within 0 to 12, and 92 of the 400 lines have two digits: 400 * 37 + 92 =
    // 14892 bytes, a size the listing tests spell out.
    for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i * 7 % 13) + " of a file that repeats itself\n";
    const std::vector<uint8_t> textBytes(text.begin(), text.end());
    return {
        {"docs/readme.txt", textBytes, 946684801},                   // 2000-01-01 00:00:01
        {"docs/deep/er/caf\xC3\xA9 d\xC3\xA9j\xC3\xA0.txt", {'o', 'k', '\n'}, 1234567891},
        {"empty.dat", {}, 315532800},                                // 1980-01-01 00:00:00
        {"random.bin", RandomBytes(70000, 7), 1700000001},
    };
}

void QarcTest::Write(const std::string& relative, const std::vector<uint8_t>& data, int64_t mtime) const {
    // u8path: the names are UTF-8, which Windows' narrow calls would read in the ANSI code page.
    const fs::path path = fs::u8path(Path(relative));
    fs::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of this statement, so no late flush can
    // overwrite the time set below.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                static_cast<std::streamsize>(data.size()));
    if (mtime >= 0) SetModificationTime(path.u8string(), mtime);
}

void QarcTest::WriteTree(const std::vector<SampleFile>& files, const std::string& under) const {
    for (const SampleFile& f : files) Write(under + "/" + f.path, f.data, f.mtime);
}

// A file that cannot be opened reads as empty; Exists or Tree tells a missing file from an empty
// one.
std::vector<uint8_t> QarcTest::Read(const std::string& relative) const {
    std::ifstream in(fs::u8path(Path(relative)), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool QarcTest::Exists(const std::string& relative) const {
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as there.
    return fs::exists(fs::symlink_status(fs::u8path(Path(relative)), ec));
}

int64_t QarcTest::ModificationTime(const std::string& relative) const {
    return ModificationTimeOf(Path(relative));
}

std::vector<std::string> QarcTest::Tree(const std::string& relative) const {
    std::vector<std::string> names;
    const fs::path root = fs::u8path(relative.empty() ? dir_ : Path(relative));
    std::error_code ec;
    // A missing root sets ec and gives an empty list; an error during the walk ends it with the
    // names found so far.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        names.push_back(fs::relative(it->path(), root).generic_u8string());
    std::sort(names.begin(), names.end());
    return names;
}

// A final newline adds no empty line, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace qarc_testing
