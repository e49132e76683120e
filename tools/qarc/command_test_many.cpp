// command_test_many.cpp — qarc test of several archives: each tested by the one-archive test on a
// worker thread, with a reader of its own and a console that keeps its lines, which are printed in
// the order the archives were given once it and every archive before it are done. The same failure
// thus reads the same however many archives are named. No prompt and no progress bar here: a volume
// that is missing is a failure of that archive, as any other.
#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include "tools/qarc/commands.h"
#include "tools/qarc/exit_codes.h"
#include "tools/qarc/interrupt.h"
#include "tools/qarc/test_in_order.h"

namespace qarc {

int TestInOrder(const std::vector<std::string>& archives, const std::vector<std::string>& volumeDirs, int threads,
                Verbosity verbosity, bool report, const std::function<void(size_t, ArchiveOutcome&)>& finished) {
    CatchInterrupts();
    std::vector<ArchiveOutcome> outcomes(archives.size());
    std::mutex mutex;
    std::condition_variable doneChanged;
    size_t next = 0;
    auto work = [&] {
        for (;;) {
            size_t mine;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (next == archives.size()) return;
                mine = next++;
            }
            Console lines = Console::Keeping(verbosity);
            TestReport found;
            int result = kExitOk;
            if (!InterruptRequested()) {
                ReadOptions test;
                test.archive = archives[mine];
                test.volumeDirs = volumeDirs;
                test.report = report ? &found : nullptr;
                result = RunTest(test, lines);
            }
            std::lock_guard<std::mutex> lock(mutex);
            outcomes[mine].lines = std::move(lines);
            outcomes[mine].result = result;
            outcomes[mine].report = std::move(found);
            outcomes[mine].done = true;
            doneChanged.notify_all();
        }
    };
    size_t workers = threads > 0 ? static_cast<size_t>(threads) : std::max(1u, std::thread::hardware_concurrency());
    workers = std::min(workers, archives.size());
    std::vector<std::thread> pool;
    for (size_t i = 0; i < workers; ++i) pool.emplace_back(work);

    int result = kExitOk;
    for (size_t i = 0; i < outcomes.size(); ++i) {
        ArchiveOutcome outcome;
        {
            std::unique_lock<std::mutex> lock(mutex);
            doneChanged.wait(lock, [&] { return outcomes[i].done; });
            outcome = std::move(outcomes[i]);
        }
        // Once a signal (or a reader of the output that went away) stopped the run, nothing more.
        if (InterruptRequested() && StopSignal() == SIGPIPE) continue;
        finished(i, outcome);
        result = WorseExit(result, outcome.result);
    }
    for (std::thread& worker : pool) worker.join();
    return InterruptRequested() ? InterruptExitCode() : result;
}

int RunTestMany(const std::vector<std::string>& archives, const std::vector<std::string>& volumeDirs, int threads,
                Console& console) {
    return TestInOrder(archives, volumeDirs, threads, console.verbosity(), false,
                       [&](size_t, ArchiveOutcome& outcome) { outcome.lines.Replay(console); });
}

}  // namespace qarc
