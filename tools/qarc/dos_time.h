// dos_time.h — file times as DOS date and time words. qarc reads and writes them as universal time,
// as the reader sets extracted files' times, so a round trip keeps a file's time to two seconds.
#pragma once

#include <cstdint>
#include <string>

#include "encoder/dos_stamp.h"

namespace qarc {

// The encoder's rule: seconds since 1970 (universal time) to DOS words, rounded down to even seconds.
using encoder::DosStamp;
using encoder::DosStampFromUnix;

// "1996-10-02" and "12:01:02", as stored, even for values that name no real date.
std::string DosDateText(uint16_t date);
std::string DosTimeText(uint16_t time);

}  // namespace qarc
