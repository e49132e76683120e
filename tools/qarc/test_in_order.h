// test_in_order.h — several archives tested at once, each on a worker thread with a reader and a
// keeping console of its own, handed back in the order given: qarc test of several archives prints
// their lines, test --json their reports.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/qarc/commands.h"
#include "tools/qarc/console.h"

namespace qarc {

struct ArchiveOutcome {
    Console lines = Console::Keeping(Verbosity::Normal);
    int result = 0;
    TestReport report;
    bool done = false;
};

// Tests archives on up to threads workers (0: one per core); report: each outcome's report is filled
// in. finished(i, outcome) is called for each archive in the order given, once it and every one
// before it are done, on the calling thread. The worst exit status, or the interrupt's.
int TestInOrder(const std::vector<std::string>& archives, const std::vector<std::string>& volumeDirs, int threads,
                Verbosity verbosity, bool report, const std::function<void(size_t, ArchiveOutcome&)>& finished);

}  // namespace qarc
