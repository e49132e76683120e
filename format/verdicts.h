// verdicts.h — what a failure means, in the statuses of quillon_status.h: the reader's codes say
// where reading stopped, these say why, as a person would put it ("not an archive", "volume 2 of a
// set", "ends early", "not the volume expected"). Pure functions of what the reader saw, so a tool
// that drives CArchiveReader itself can give the same verdicts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quillon/status.h"

namespace quillon {

// A first volume that did not open as an archive, from its first count bytes (two are enough) and
// its path (null when the volumes are not files): QUILLON_NOT_AN_ARCHIVE when it is empty or begins
// with neither the magic bytes nor a later volume's number, QUILLON_LATER_VOLUME_FIRST when it begins
// with a number N > 1 and its name ends in a volume number of at least N (disk.003 beginning 03 00),
// else QUILLON_OK: it begins as an archive does and the reader's own status stands.
int FirstVolumeVerdict(const uint8_t* start, size_t count, const char* path);

// What the reader reported, and the stream's word on it.
struct ReadFailure {
    ArchiveStatus status = ARC_OK;  // the first failure of the call: the cause, not the decoder's
                                    // complaint about the zeros that followed it
    int32_t volume = 0;             // the volume being read when it came
    bool shortVolume = false;       // a continuation volume too short to hold its number
    bool wrongVolume = false;       // a continuation volume carrying another number
};

// QUILLON_ENDS_EARLY for a volume after the first that is missing or too short, QUILLON_WRONG_VOLUME
// for one that is another volume, else the reader's status.
int FailureVerdict(const ReadFailure& failure);

}  // namespace quillon
