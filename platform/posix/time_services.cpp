// time_services.cpp — MS-DOS dates and times to file times, and setting a file's times.
#include <sys/stat.h>

#include "format/dos_time.h"
#include "platform/platform.h"

namespace {

constexpr int64_t kDaysFrom1601To1970 = 134774;
constexpr int64_t kTicksPerSecond = 10000000;

}  // namespace

// The system call's reading of the words is the format's (format/dos_time.h): an impossible date or
// time is refused, and the moment counts from 1601 in 100-nanosecond ticks.
BOOL DosDateTimeToFileTime(WORD dosDate, WORD dosTime, FILETIME* fileTime) {
    int64_t seconds = 0;
    if (!quillon::UnixFromDosStamp(dosDate, dosTime, &seconds)) return FALSE;
    const uint64_t ticks = static_cast<uint64_t>(seconds + kDaysFrom1601To1970 * 86400) * static_cast<uint64_t>(kTicksPerSecond);
    fileTime->dwLowDateTime = static_cast<DWORD>(ticks);
    fileTime->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return TRUE;
}

namespace {

struct timespec ToTimespec(const FILETIME* ft) {
    struct timespec ts;
    // A null time means "leave as it is": UTIME_OMIT makes futimens skip that entry and ignore
    // tv_sec.
    if (ft == nullptr) {
        ts.tv_sec = 0;
        ts.tv_nsec = UTIME_OMIT;
        return ts;
    }
    uint64_t ticks = (uint64_t(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
    int64_t unixTicks = static_cast<int64_t>(ticks) - kDaysFrom1601To1970 * 86400 * kTicksPerSecond;
    ts.tv_sec = static_cast<time_t>(unixTicks / kTicksPerSecond);
    ts.tv_nsec = static_cast<long>((unixTicks % kTicksPerSecond) * 100);
    return ts;
}

}  // namespace

BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite) {
    // No creation time here: the access and modification times carry the entry's date.
    struct timespec times[2] = {ToTimespec(lastAccess), ToTimespec(lastWrite)};
    // The handle's pointer value is itself the file descriptor. futimens takes the access time
    // first, then the modification time.
    return futimens(static_cast<int>(reinterpret_cast<intptr_t>(file)), times) == 0 ? TRUE : FALSE;
}
