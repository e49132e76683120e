// entry_check.cpp — name safety and the standard-output sink.
#include "tools/qarc/entry_check.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "quillon/names.h"
#include "tools/qarc/file_system.h"
#include "tools/qarc/interrupt.h"

namespace qarc {
// A null reason becomes an empty string, so callers test for empty text.
std::string UnsafeNameReason(const std::string& storedName) {
    const char* reason = quillon::UnextractableReason(storedName.c_str());
    return reason != nullptr ? reason : std::string();
}

bool StdoutSink::Write(const uint8_t* bytes, size_t count) {
    const size_t put = std::fwrite(bytes, 1, count, stdout);
    written_ += put;
    if (put == count && std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    // The reader of the output went away: stop as SIGPIPE would, without a word.
    if (OutputReaderWentAway()) RequestStop(SIGPIPE);
    return false;
}

}  // namespace qarc
