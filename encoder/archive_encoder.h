// archive_encoder.h — writes archives that the reader in archive/ opens: header, directory, the entries as
// one arithmetic-coded LZ77 stream, cut into numbered volumes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace encoder {

struct Entry {
    std::string name;   // stored name, as the reader will see it (backslashes between directories)
    std::string extra;  // second directory string; nothing reads it
    std::vector<uint8_t> data;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
};

enum class Parser { Greedy, Lazy, Optimal };

constexpr int kMinLevel = 0, kMaxLevel = 9, kDefaultLevel = 6;

struct Options {
    int windowBits = 21;  // 9..21: the window is 2^windowBits bytes
    uint8_t version1 = 1, version2 = 90, reserved = 0;
    uint64_t maxVolumeSize = 0;  // bytes per volume file, its 2-byte number included; 0: one volume
    Parser parser = Parser::Optimal;
    // Candidates looked at per position on the match finder's chains; 0: the parser's default. More
    // finds longer and nearer matches, slower.
    int searchSteps = 0;
    // 0 (fastest) .. 9 (smallest): a parser and search depths chosen together, in place of parser and
    // searchSteps; -1: those two as they stand. The default settings give level kDefaultLevel's bytes.
    int level = -1;
    // Threads that parse segments of the stream at once; 0: one per core. With more than one, the
    // range coder also runs on a thread of its own. The archive is the same whatever the number.
    int threads = 1;
    // Bytes the encoder may take at most (StreamEncoder::MemoryFor): fewer parse threads than asked
    // for where more would not fit, never fewer than one; 0: no limit. The archive is the same.
    uint64_t memoryLimit = 0;
    // Called now and then with the bytes coded so far and the total; may be empty.
    std::function<void(uint64_t done, uint64_t total)> progress;
};

// Encodes the archive; (*volumes)[0] is the first volume, [1] volume 2 (which begins 02 00), ...
// Returns false with *error when the archive cannot be represented: more than 65535 entries or volumes,
// an entry of 2^31 bytes or more, a name or extra string over 32767 bytes, a window outside 9..21 bits,
// a version the reader refuses, or a volume size below 3 bytes.
bool EncodeArchive(const std::vector<Entry>& entries, const Options& options,
                   std::vector<std::vector<uint8_t>>* volumes, std::string* error);

// The whole logical byte stream (all volumes joined, without volume numbers).
bool EncodeArchiveStream(const std::vector<Entry>& entries, const Options& options, std::vector<uint8_t>* stream,
                         std::string* error);

// Cuts a logical byte stream into volumes of at most maxVolumeSize bytes (0: one volume); every
// continuation volume holds its number and at least one byte of the stream.
bool CutVolumes(const std::vector<uint8_t>& stream, uint64_t maxVolumeSize, std::vector<std::vector<uint8_t>>* volumes,
                std::string* error);

// Receives the volumes as VolumeCutter makes them: the bytes of volume number, in order, beginning
// (from volume 2 on) with its 2-byte number. A call for a higher number starts the next volume.
class VolumeSink {
public:
    virtual ~VolumeSink() = default;
    virtual bool WriteVolume(int number, const uint8_t* bytes, size_t size, std::string* error) = 0;
};

// Cuts the logical stream into volumes as it arrives, by CutVolumes' rule. A continuation volume is
// started only when a byte for it comes, so none is empty.
class VolumeCutter {
public:
    VolumeCutter(uint64_t maxVolumeSize, VolumeSink* sink) : maxVolumeSize_(maxVolumeSize), sink_(sink) {}

    // False with *error when the stream needs a volume more than 65535, or a continuation volume with
    // a volume size that leaves it no room.
    bool Write(const uint8_t* bytes, size_t size, std::string* error);
    int VolumeCount() const { return volume_; }
    uint64_t BytesWritten() const { return bytesWritten_; }

private:
    uint64_t maxVolumeSize_;
    VolumeSink* sink_;
    int volume_ = 0;
    uint64_t room_ = 0;  // bytes the current volume can still take
    uint64_t bytesWritten_ = 0;  // volume numbers included
};

// Writes the volumes, naming continuation volumes by VolumeName, all or none, replacing whatever has
// their names (encoder/volume_files.h); on failure every name is left as it was.
bool WriteVolumes(const std::string& firstVolumePath, const std::vector<std::vector<uint8_t>>& volumes,
                  std::string* error);

// The path of volume volumeNumber (1 = firstVolumePath) by the reader's naming rule: each continuation
// volume is named from the one before, its extension replaced by the three-digit number. "/" separates
// directories as "\" and ":" do.
std::string VolumeName(const std::string& firstVolumePath, int volumeNumber);

// The per-entry checksum the decoder verifies.
uint16_t EntryChecksum(const uint8_t* data, size_t size);

}  // namespace encoder
