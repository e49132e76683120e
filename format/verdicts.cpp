// verdicts.cpp — the reader's failures as verdicts.
#include "format/verdicts.h"

#include <string>

#include "format/directory_bytes.h"
#include "format/volume_names.h"
#include "quillon_status.h"

namespace quillon {

int FirstVolumeVerdict(const uint8_t* start, size_t count, const char* path) {
    if (count == 0) return QUILLON_NOT_AN_ARCHIVE;
    if (count < 2) return QUILLON_OK;  // a first volume may hold a byte and leave the rest to volume 2
    if (start[0] == kMagic0 && start[1] == kMagic1) return QUILLON_OK;
    const int prefix = start[0] | start[1] << 8;
    const int named = path != nullptr ? VolumeNumberInName(path) : 0;
    if (named > 1 && prefix > 1 && prefix <= named) return QUILLON_LATER_VOLUME_FIRST;
    return QUILLON_NOT_AN_ARCHIVE;
}

int FailureVerdict(const ReadFailure& failure) {
    if (failure.volume > 1 && failure.status == ARC_CANNOT_OPEN_VOLUME) return QUILLON_ENDS_EARLY;
    if (failure.status == ARC_READ_ERROR && failure.shortVolume) return QUILLON_ENDS_EARLY;
    if (failure.status == ARC_BAD_DATA && failure.wrongVolume) return QUILLON_WRONG_VOLUME;
    return failure.status;
}

}  // namespace quillon
