// volume_files.h — an archive's volumes put on disk all together or not at all: the one way the
// library writes volume files (quillon_writer_to_path, and WriteVolumes for whole archives).
//
// Each volume goes into a temporary of its own beside its final name (".qarc-<process>-<serial>-<n>.tmp",
// created exclusively, never through a link), and only Commit gives the volumes their names: until
// then, and on any failure, whatever had those names is untouched, and Abandon (also the destructor)
// removes every temporary. A full disk fails a write or the sync before Commit and so leaves the old
// set as it was. The first volumes are held in memory up to kHeldBytes: an archive that small touches
// the disk only once it is complete, and one that needs more volumes than the format numbers (65535
// of a few bytes each) fails before any file exists.
//
// Commit renames the later volumes first and the first volume last, so a new first volume means the
// whole new set is in place. A crash between two renames leaves the old first volume with some of
// the new later volumes (a mix the reader refuses by the entries' checksums and digests), the
// temporaries not yet renamed beside them, and the old set's stale later volumes where they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "encoder/archive_encoder.h"
#include "platform/new_file.h"

namespace encoder {

// What Commit does where a name of the new set is taken.
enum class ExistingVolumes {
    Refuse,         // any taken name fails the commit (nothing is renamed)
    ReplaceOwnSet,  // the first volume and the old set's own later volumes are replaced; any other
                    // file at a later volume's name fails the commit
    ReplaceAll,     // every name is replaced
};

class VolumeFiles final : public VolumeSink {
public:
    enum class Failure { None, CannotCreate, NoSpace, WriteError, InTheWay };
    static constexpr size_t kHeldBytes = size_t(8) << 20;

    explicit VolumeFiles(std::string firstVolume);
    ~VolumeFiles() override;
    VolumeFiles(const VolumeFiles&) = delete;
    VolumeFiles& operator=(const VolumeFiles&) = delete;

    bool WriteVolume(int number, const uint8_t* bytes, size_t size, std::string* error) override;

    // Ends the last volume (an archive that never wrote a byte gets an empty first volume), checks
    // the names and renames every temporary into place. ownedVolumes: volumes 1 to ownedVolumes of
    // the name are the old set's, as a read of it showed; with ReplaceOwnSet its volumes past the new
    // set's count that begin with their own number are removed afterwards. False with *error (and
    // failure()) when anything failed; then no name was given and every temporary is gone.
    bool Commit(ExistingVolumes existing, int ownedVolumes, std::string* error);
    // Removes every temporary; the names are left as they were.
    void Abandon();

    Failure failure() const { return failure_; }
    // Volumes begun so far; after Commit, the archive's volumes.
    int VolumeCount() const { return volumes_; }
    std::string VolumePath(int number) const;

private:
    bool Fail(Failure why, const std::string& message, std::string* error);
    bool Failed(const platform::FileError& why, const std::string& path, std::string* error);
    bool OpenVolume(int number, std::string* error);
    bool CloseVolume(std::string* error);
    bool WriteToFile(int number, const uint8_t* bytes, size_t size, std::string* error);
    bool SpillHeld(std::string* error);
    bool CheckNames(ExistingVolumes existing, int ownedVolumes, std::string* error);
    void RemoveStale(int ownedVolumes);

    std::string firstVolume_;
    platform::NewFile file_ = platform::kNoNewFile;
    int open_ = 0;                    // the volume whose temporary is open, 0: none
    std::vector<std::string> temps_;  // by volume number - 1
    std::vector<std::vector<uint8_t>> held_;  // volumes not yet on disk, while the total is small
    size_t heldBytes_ = 0;
    bool spilled_ = false;  // volumes go straight to their temporaries
    int volumes_ = 0;
    bool committed_ = false;
    Failure failure_ = Failure::None;
};

}  // namespace encoder
