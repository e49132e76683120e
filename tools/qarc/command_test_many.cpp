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

namespace qarc {
namespace {

struct Outcome {
    Console lines = Console::Keeping(Verbosity::Normal);
    int result = kExitOk;
    bool done = false;
};

}  // namespace

int RunTestMany(const std::vector<std::string>& archives, const std::vector<std::string>& volumeDirs, int threads,
                Console& console) {
    CatchInterrupts();
    std::vector<Outcome> outcomes(archives.size());
    std::mutex mutex;
    std::condition_variable finished;
    size_t next = 0;
    auto work = [&] {
        for (;;) {
            size_t mine;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (next == archives.size()) return;
                mine = next++;
            }
            Console lines = Console::Keeping(console.verbosity());
            int result = kExitOk;
            if (!InterruptRequested()) {
                ReadOptions test;
                test.archive = archives[mine];
                test.volumeDirs = volumeDirs;
                result = RunTest(test, lines);
            }
            std::lock_guard<std::mutex> lock(mutex);
            outcomes[mine].lines = std::move(lines);
            outcomes[mine].result = result;
            outcomes[mine].done = true;
            finished.notify_all();
        }
    };
    size_t workers = threads > 0 ? static_cast<size_t>(threads) : std::max(1u, std::thread::hardware_concurrency());
    workers = std::min(workers, archives.size());
    std::vector<std::thread> pool;
    for (size_t i = 0; i < workers; ++i) pool.emplace_back(work);

    int result = kExitOk;
    for (Outcome& outcome : outcomes) {
        Console lines = Console::Keeping(console.verbosity());
        {
            std::unique_lock<std::mutex> lock(mutex);
            finished.wait(lock, [&] { return outcome.done; });
            lines = std::move(outcome.lines);
        }
        // Once a signal (or a reader of the output that went away) stopped the run, nothing more.
        if (InterruptRequested() && StopSignal() == SIGPIPE) continue;
        lines.Replay(console);
        result = WorseExit(result, outcome.result);
    }
    for (std::thread& worker : pool) worker.join();
    return InterruptRequested() ? InterruptExitCode() : result;
}

}  // namespace qarc
