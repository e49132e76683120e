// volume_cutter.cpp — a byte stream cut into numbered volume files.
#include "tests/support/volume_cutter.h"

#include <vector>

#include "archive/format.h"
#include "tests/support/test_paths.h"

namespace testing_support {

// Splits one byte stream at given offsets and writes each piece to a file of its own. WriteVolumes
// carries the end of one piece over as the start of the next, so the cuts must not decrease or
// pass the stream's size. VolumeName supplies the continuation names by applying RenameToVolume
// for each number from 2 up.
std::string VolumeName(const std::string& archivePath, int volumeNumber) {
    std::vector<char> path(archivePath.begin(), archivePath.end());
    path.resize(archivePath.size() + 16, '\0');
    // Renames in place, each name built from the one before; the added zero bytes end the string
    // and leave it room to grow.
    for (int n = 2; n <= volumeNumber; ++n) RenameToVolume(path.data(), n);
    return path.data();
}

std::string WriteVolumes(const std::string& dir, const std::string& firstName, const std::vector<uint8_t>& stream,
                         const std::vector<size_t>& cuts) {
    const std::string first = dir + "\\" + firstName;
    size_t begin = 0;
    // Cuts 10 and 25 in a stream of 40 bytes give three files of 10, 17 and 17 bytes, the last two
    // including their volume number. Without cuts the whole stream goes into the first file.
    for (size_t v = 0; v <= cuts.size(); ++v) {
        size_t end = v < cuts.size() ? cuts[v] : stream.size();
        std::vector<uint8_t> bytes;
        if (v > 0) {
            int number = static_cast<int>(v + 1);
            bytes.push_back(static_cast<uint8_t>(number & 0xFF));
            bytes.push_back(static_cast<uint8_t>(number >> 8));
        }
        bytes.insert(bytes.end(), stream.begin() + static_cast<long>(begin), stream.begin() + static_cast<long>(end));
        WriteFileBytes(v == 0 ? first : VolumeName(first, static_cast<int>(v + 1)), bytes);
        begin = end;
    }
    return first;
}

}  // namespace testing_support
