// verdict_text.cpp — the statuses in words.
#include "archive/verdict_text.h"

#include "archive/status.h"
#include "quillon_status.h"

namespace quillon {

// Words a status for people: the library's own verdicts here, the reader's codes through
// ArchiveStatusText, which also answers for values neither knows. The texts are literals, so the
// caller never frees them.
const char* VerdictText(int status) {
    switch (status) {
        case QUILLON_NOT_AN_ARCHIVE: return "not an archive";
        case QUILLON_LATER_VOLUME_FIRST: return "a later volume of a set: give the first volume";
        case QUILLON_ENDS_EARLY: return "the archive ends early (a volume missing, or a file cut short)";
        case QUILLON_WRONG_VOLUME: return "a volume is not the one expected in this set";
        case QUILLON_DIGEST_MISMATCH: return "the entry's bytes do not match its stored digest";
        case QUILLON_UNSAFE_NAME: return "a stored name that would leave the destination";
        case QUILLON_FILE_IN_THE_WAY: return "a file is in the way";
        case QUILLON_NO_SPACE: return "no space left on the device";
        case QUILLON_INVALID_ARGUMENT: return "invalid argument";
        // This code is a question put to the owner through the Error hook, not an outcome, so it
        // is caught before ArchiveStatusText is asked.
        case ARC_QUERY_RETRY_VOLUME: return "unknown status";
        default: return ArchiveStatusText(status);
    }
}

}  // namespace quillon
