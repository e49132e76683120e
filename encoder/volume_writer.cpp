// volume_writer.cpp — cutting the logical byte stream into numbered volumes, naming and writing them.
#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "encoder/archive_encoder.h"

namespace encoder {

namespace {

constexpr uint64_t kVolumeNumberSize = 2;
constexpr int kMaxVolumes = 65535;  // the number prefix has 16 bits

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// Where the file-name part starts: after the last separator standing before the first space.
size_t FileNamePartStart(const std::string& path) {
    size_t firstSpace = path.find(' ');
    size_t limit = firstSpace == std::string::npos ? path.size() : firstSpace;
    size_t start = 0;
    for (size_t i = 0; i < limit; ++i)
        if (IsSeparator(path[i])) start = i + 1;
    return start;
}

void RenameToVolume(std::string* path, int volumeNumber) {
    size_t dot = path->find('.', FileNamePartStart(*path));
    if (dot == std::string::npos || dot + 1 == path->size()) {
        path->push_back('.');
        dot = path->size() - 1;
    }
    char number[16];
    std::snprintf(number, sizeof number, "%.3d", volumeNumber);
    path->replace(dot + 1, std::string::npos, number);
}

}  // namespace

std::string VolumeName(const std::string& firstVolumePath, int volumeNumber) {
    std::string path = firstVolumePath;
    // Each name is made from the one before, as the reader does it; with some names (a path ending
    // in a dot) volume 2 differs in form from the later ones, so the steps are repeated.
    for (int number = 2; number <= volumeNumber; ++number) RenameToVolume(&path, number);
    return path;
}

bool CutVolumes(const std::vector<uint8_t>& stream, uint64_t maxVolumeSize, std::vector<std::vector<uint8_t>>* volumes,
                std::string* error) {
    volumes->clear();
    if (maxVolumeSize == 0 || maxVolumeSize >= stream.size()) {
        volumes->push_back(stream);
        return true;
    }
    if (maxVolumeSize <= kVolumeNumberSize) {
        *error = "volume size " + std::to_string(maxVolumeSize) +
                 " too small: a continuation volume holds its 2-byte number and at least one byte";
        return false;
    }
    uint64_t perContinuation = maxVolumeSize - kVolumeNumberSize;
    uint64_t continuations = (stream.size() - maxVolumeSize + perContinuation - 1) / perContinuation;
    if (continuations + 1 > uint64_t(kMaxVolumes)) {
        *error = "the archive would need " + std::to_string(continuations + 1) + " volumes (at most 65535)";
        return false;
    }
    volumes->emplace_back(stream.begin(), stream.begin() + std::ptrdiff_t(maxVolumeSize));
    for (uint64_t at = maxVolumeSize; at < stream.size(); at += perContinuation) {
        uint64_t end = std::min<uint64_t>(stream.size(), at + perContinuation);
        uint32_t number = uint32_t(volumes->size() + 1);
        std::vector<uint8_t> volume{uint8_t(number & 0xFF), uint8_t(number >> 8)};
        volume.insert(volume.end(), stream.begin() + std::ptrdiff_t(at), stream.begin() + std::ptrdiff_t(end));
        volumes->push_back(std::move(volume));
    }
    return true;
}

bool WriteVolumes(const std::string& firstVolumePath, const std::vector<std::vector<uint8_t>>& volumes,
                  std::string* error) {
    std::vector<std::string> written;
    auto fail = [&](const std::string& message) {
        for (const std::string& path : written) std::remove(path.c_str());
        *error = message;
        return false;
    };
    std::string path = firstVolumePath;
    for (size_t i = 0; i < volumes.size(); ++i) {
        if (i > 0) RenameToVolume(&path, int(i + 1));
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) return fail("cannot create " + path);
        written.push_back(path);
        const std::vector<uint8_t>& volume = volumes[i];
        bool good = std::fwrite(volume.data(), 1, volume.size(), file) == volume.size();
        good = (std::fclose(file) == 0) && good;
        if (!good) return fail("cannot write " + path);
    }
    return true;
}

}  // namespace encoder
