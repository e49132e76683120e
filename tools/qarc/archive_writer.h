// archive_writer.h — putting an archive's volumes on disk as the encoder makes them, all of them or,
// on any failure or interrupt, none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "encoder/archive_encoder.h"
#include "tools/qarc/console.h"

namespace qarc {

// Path of volume number (1 = the archive path itself), by the reader's naming rule.
std::string VolumePath(const std::string& archivePath, int number);

// kExitOutput, after a message, when one of the first volumeCount volume names is taken.
int CheckNothingInTheWay(const std::string& archivePath, size_t volumeCount, Console& console);

// kExitOutput, after a message, when archivePath's directory is missing or no directory. Looked at
// without creating anything: a file made to try it would be left behind by a signal.
int CheckVolumeDirectory(const std::string& archivePath, Console& console);

// Takes the logical stream, cuts it into volumes and writes each under a temporary name beside its
// final one; Commit renames them into place. Until then, and whenever anything fails, the temporary
// volumes are removed again (also by the destructor), so no partial archive remains. The first
// volumes are held in memory up to kHeldBytes: an archive that small touches the disk only once it
// is complete, and a volume count over the limit is found before any file exists.
// Without force an existing volume name is a failure; with it, the old set's volumes are replaced
// and its stale later ones removed, but only the SetOwnedVolumes first ones count as the old set's:
// any other file in the way is a failure, and nothing past them is removed.
class ArchiveOutput : private encoder::VolumeSink {
public:
    static constexpr size_t kHeldBytes = size_t(8) << 20;

    ArchiveOutput(const std::string& archivePath, uint64_t maxVolumeSize, bool force);
    ~ArchiveOutput() override;
    ArchiveOutput(const ArchiveOutput&) = delete;
    ArchiveOutput& operator=(const ArchiveOutput&) = delete;

    // The next bytes of the stream. False with *error (which names the volume when a file failed);
    // *outputFailed tells a file system failure (kExitOutput) from an impossible cut (kExitInput).
    bool Write(const uint8_t* bytes, size_t size, std::string* error, bool* outputFailed);
    // Ends the last volume, checks that nothing is in the way, renames every volume into place.
    // Interrupt signals wait until the volumes are in place or cleaned up. kExitOk or kExitOutput.
    int Commit(Console& console);
    // Removes every temporary volume.
    void Discard();
    // Volumes 1 to count are the set being replaced; sharing names the archives whose volumes are
    // named as ours, for the messages.
    void SetOwnedVolumes(int count, const std::vector<std::string>& sharing) {
        ownedVolumes_ = count;
        sharing_ = sharing;
    }

    int VolumeCount() const { return cutter_.VolumeCount(); }
    uint64_t ArchiveBytes() const { return cutter_.BytesWritten(); }

private:
    bool WriteVolume(int number, const uint8_t* bytes, size_t size, std::string* error) override;
    bool OpenVolume(int number, std::string* error);
    bool WriteToFile(const uint8_t* bytes, size_t size, std::string* error);
    bool CloseVolume(std::string* error);
    bool SpillHeld(std::string* error);
    std::string TempPath(int number) const;

    std::string archivePath_;
    bool force_;
    encoder::VolumeCutter cutter_;
    std::vector<std::vector<uint8_t>> held_;  // volumes not yet on disk, while the total is small
    size_t heldBytes_ = 0;
    bool spilled_ = false;     // volumes go straight to their files
    int openVolume_ = 0;       // number of the volume whose file is open, 0: none
    int fd_ = -1;
    std::vector<std::string> temps_;  // temporary volumes on disk, by number - 1
    bool writeFailed_ = false;
    int ownedVolumes_ = 1;
    std::vector<std::string> sharing_;
};

}  // namespace qarc
