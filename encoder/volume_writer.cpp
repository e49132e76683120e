// volume_writer.cpp — cutting the logical byte stream into numbered volumes, naming and writing them.
#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "format/directory_bytes.h"
#include "format/volume_names.h"
#include "encoder/archive_encoder.h"
#include "encoder/volume_files.h"

namespace encoder {

namespace {

constexpr uint64_t kVolumeNumberSize = 2;
constexpr int kMaxVolumes = quillon::kMaxVolumeNumber;

}  // namespace

std::string VolumeName(const std::string& firstVolumePath, int volumeNumber) {
    return quillon::VolumeName(firstVolumePath, volumeNumber);
}

// A new volume is begun only when a byte is waiting for it, so a stream that ends exactly at a
// volume's end leaves no volume holding just a number. With a limit of 10, 18 bytes make two
// volumes (10, then 2 + 8), and the 19th begins a third.
bool VolumeCutter::Write(const uint8_t* bytes, size_t size, std::string* error) {
    if (volume_ == 0) {
        volume_ = 1;
        room_ = maxVolumeSize_ == 0 ? UINT64_MAX : maxVolumeSize_;
    }
    while (size > 0) {
        if (room_ == 0) {
            // With a limit of 1 or 2 the number would leave no room for data, and the loop would
            // use up volumes without taking a byte. A stream that fits in the first volume never
            // gets here.
            if (maxVolumeSize_ <= kVolumeNumberSize) {
                *error = "volume size " + std::to_string(maxVolumeSize_) +
                         " too small: a continuation volume holds its 2-byte number and at least one byte";
                return false;
            }
            if (volume_ == kMaxVolumes) {
                *error = "the archive would need more than 65535 volumes";
                return false;
            }
            ++volume_;
            // Low byte first: volume 300 gives 44, 1.
            const uint8_t number[2] = {uint8_t(volume_ & 0xFF), uint8_t(volume_ >> 8)};
            if (!sink_->WriteVolume(volume_, number, sizeof number, error)) return false;
            bytesWritten_ += kVolumeNumberSize;
            room_ = maxVolumeSize_ - kVolumeNumberSize;
        }
        // Compared in 64 bits because room_ can exceed what size_t holds; the result is at most
        // size, so the cast loses nothing.
        size_t take = size_t(std::min<uint64_t>(room_, size));
        if (!sink_->WriteVolume(volume_, bytes, take, error)) return false;
        bytes += take;
        size -= take;
        room_ -= take;
        bytesWritten_ += take;
    }
    return true;
}

bool CutVolumes(const std::vector<uint8_t>& stream, uint64_t maxVolumeSize, std::vector<std::vector<uint8_t>>* volumes,
                std::string* error) {
    struct Collect : VolumeSink {
        std::vector<std::vector<uint8_t>>* volumes;
        bool WriteVolume(int number, const uint8_t* bytes, size_t size, std::string*) override {
            // The cutter delivers a volume in several calls, its number first and then data, so
            // only a higher number starts a new vector.
            if (size_t(number) > volumes->size()) volumes->emplace_back();
            volumes->back().insert(volumes->back().end(), bytes, bytes + size);
            return true;
        }
    } collect;
    collect.volumes = volumes;
    volumes->clear();
    VolumeCutter cutter(maxVolumeSize, &collect);
    if (!cutter.Write(stream.data(), stream.size(), error)) return false;
    if (volumes->empty()) volumes->emplace_back();  // an empty stream is one empty volume
    return true;
}

bool WriteVolumes(const std::string& firstVolumePath, const std::vector<std::vector<uint8_t>>& volumes,
                  std::string* error) {
    // On an early return the destructor removes whatever temporaries exist.
    VolumeFiles files(firstVolumePath);
    for (size_t i = 0; i < volumes.size(); ++i)
        if (!files.WriteVolume(static_cast<int>(i + 1), volumes[i].data(), volumes[i].size(), error)) return false;
    // ReplaceAll does not consult the owned count, so the 1 has no effect. An empty list of
    // volumes still yields one empty file.
    return files.Commit(ExistingVolumes::ReplaceAll, 1, error);
}

}  // namespace encoder
