// verdicts.cpp — the reader's failures as verdicts.
#include "archive/verdicts.h"

#include <string>

#include "archive/format.h"
#include "archive/volume_names.h"
#include "quillon_status.h"

namespace quillon {

// Turns what went wrong while reading into a verdict a user can act on. FirstVolumeVerdict judges
// the opening bytes and the file's name before any decoding; FailureVerdict refines a status by
// the volume it happened in and by the flags that came with it. A status that no rule refines
// passes through unchanged.
int FirstVolumeVerdict(const uint8_t* start, size_t count, const char* path) {
    if (count == 0) return QUILLON_NOT_AN_ARCHIVE;
    if (count < 2) return QUILLON_OK;  // a first volume may hold a byte and leave the rest to volume 2
    if (start[0] == ARCHIVE_MAGIC_0 && start[1] == ARCHIVE_MAGIC_1) return QUILLON_OK;
    // Low byte first, as VolumeStream reads a continuation volume's number: bytes 03 00 give 3.
    const int prefix = start[0] | start[1] << 8;
    const int named = path != nullptr ? VolumeNumberInName(path) : 0;
    // Name and bytes must both point to a later volume: with 03 00, a name giving 3 or 5
    // qualifies, one giving 2 does not. Without a path named is 0, so the answer is never "later
    // volume".
    if (named > 1 && prefix > 1 && prefix <= named) return QUILLON_LATER_VOLUME_FIRST;
    return QUILLON_NOT_AN_ARCHIVE;
}

int FailureVerdict(const ReadFailure& failure) {
    // If volume 1 cannot be opened the status stays as it is, since nothing of the set was read.
    if (failure.volume > 1 && failure.status == ARC_CANNOT_OPEN_VOLUME) return QUILLON_ENDS_EARLY;
    if (failure.status == ARC_READ_ERROR && failure.shortVolume) return QUILLON_ENDS_EARLY;
    if (failure.status == ARC_BAD_DATA && failure.wrongVolume) return QUILLON_WRONG_VOLUME;
    return failure.status;
}

const char* VerdictText(int status) {
    switch (status) {
        case QUILLON_NOT_AN_ARCHIVE: return "not an archive";
        case QUILLON_LATER_VOLUME_FIRST: return "a later volume of a set: give the first volume";
        case QUILLON_ENDS_EARLY: return "the archive ends early (a volume missing, or a file cut short)";
        case QUILLON_WRONG_VOLUME: return "a volume is not the one expected in this set";
        case QUILLON_UNSAFE_NAME: return "a stored name that would leave the destination";
        case QUILLON_FILE_IN_THE_WAY: return "a file is in the way";
        case QUILLON_NO_SPACE: return "no space left on the device";
        case QUILLON_INVALID_ARGUMENT: return "invalid argument";
        case ARC_QUERY_RETRY_VOLUME: return "unknown status";
        default: return ArchiveStatusText(status);
    }
}

}  // namespace quillon
