// command_test_many.cpp — qarc test of several archives: each decoded on a reader of its own on a
// worker thread, its lines kept apart and printed, in the order the archives were given, once it and
// every archive before it are done. No prompt and no progress bar here: a volume that is missing is
// a failure of that archive, as any other.
#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include "quillon/reader.h"
#include "tools/qarc/commands.h"
#include "tools/qarc/entry_check.h"
#include "tools/qarc/exit_codes.h"
#include "tools/qarc/interrupt.h"
#include "tools/qarc/text_codec.h"
#include "tools/qarc/volume_check.h"

namespace qarc {
namespace {

struct Line {
    enum Kind { Error, Info, Detail } kind;
    std::string text;
};

struct Outcome {
    std::vector<Line> lines;
    int result = kExitOk;
    bool done = false;
};

// Decodes without output; stops the decoder as soon as a signal asks qarc to stop.
class StopAwareSink final : public quillon::EntrySink {
public:
    bool Write(const uint8_t*, size_t) override { return !InterruptRequested(); }
};


std::string VerificationText(size_t verified, size_t checksumOnly) {
    if (verified == 0) return ", checksum only";
    if (checksumOnly == 0) return ", verified (sha256)";
    return ", " + std::to_string(verified) + " verified (sha256), " + std::to_string(checksumOnly) + " checksum only";
}

// Where the reader stopped, in the words of the one-archive test where the status allows.
std::string FailureText(const quillon::Reader& reader, int status, const std::string& entryName) {
    const quillon_failure failure = reader.LastFailure();
    const std::string volume = failure.volume > 1 && failure.volume_path != nullptr ? failure.volume_path : "";
    std::string line = entryName.empty() ? "" : entryName + ": ";
    if (status == QUILLON_ENDS_EARLY && !volume.empty())
        return line + "the archive ends early (volume " + volume + " missing, or the file is truncated)";
    if (status == QUILLON_WRONG_VOLUME && !volume.empty()) return "volume " + volume + ": " + line + quillon_status_text(status);
    return line + quillon_status_text(status);
}

void TestOne(const std::string& archive, Outcome* out) {
    auto add = [out](Line::Kind kind, std::string text) { out->lines.push_back({kind, std::move(text)}); };
    auto fail = [out, &add](std::string text) {
        add(Line::Error, std::move(text));
        out->result = WorseExit(out->result, kExitArchive);
    };
    // A FIFO would block the open, and the system's words say more than a status.
    std::string refusedPath, reason;
    if (!CheckVolumes(archive, &refusedPath, &reason)) {
        fail(archive + ": " + (refusedPath == archive ? "" : "volume " + refusedPath + ": ") + reason);
        return;
    }
    quillon::Reader reader;
    int status = reader.Open(archive);
    if (status != QUILLON_OK) {
        fail(archive + ": " + FailureText(reader, status, ""));
        return;
    }
    const int32_t count = reader.EntryCount();
    size_t done = 0, verified = 0;
    for (int32_t index = 0; index < count; ++index) {
        if (InterruptRequested()) break;
        quillon_entry_info info;
        reader.Entry(index, &info);
        const std::string stored(info.stored_name);
        const std::string shown = ShownText(stored);
        // The data is still decoded: a name that cannot be extracted says nothing about the stream.
        const std::string unsafe = UnsafeNameReason(stored);
        if (!unsafe.empty()) fail(archive + ": " + shown + ": " + unsafe);
        const quillon::StoredDigest digest = quillon::StoredDigestOf(std::string(info.extra, info.extra_length));
        StopAwareSink sink;
        status = reader.ReadEntry(index, sink);
        if (InterruptRequested()) break;
        if (status == QUILLON_DIGEST_MISMATCH) {
            fail(archive + ": " + shown + ": the data differs from its stored " + digest.algorithm +
                 " digest (damage the checksum missed)");
            continue;
        }
        if (status != QUILLON_OK) {
            fail(archive + ": " + FailureText(reader, status, shown));
            // A checksum mismatch leaves the stream at the next entry; anything else out of step.
            if (status == QUILLON_CHECKSUM_ERROR) continue;
            break;
        }
        add(Line::Detail, "ok " + shown + " (" + (digest.present() ? "verified (" + digest.algorithm + ")" : std::string("checksum only")) + ")");
        ++done;
        if (digest.present()) ++verified;
    }
    if (InterruptRequested()) {
        if (StopSignal() != SIGPIPE) add(Line::Error, archive + ": interrupted");
        return;
    }
    const size_t wanted = static_cast<size_t>(count);
    add(Line::Info, archive + ": " + Counted(done, "entry", "entries") + " OK" + (done == 0 ? "" : VerificationText(verified, done - verified)) +
                        (done == wanted ? "" : ", " + std::to_string(wanted - done) + " failed or not checked"));
}

}  // namespace

int RunTestMany(const std::vector<std::string>& archives, int threads, Console& console) {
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
            Outcome outcome;
            if (!InterruptRequested()) TestOne(archives[mine], &outcome);
            std::lock_guard<std::mutex> lock(mutex);
            outcomes[mine] = std::move(outcome);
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
        std::vector<Line> lines;
        {
            std::unique_lock<std::mutex> lock(mutex);
            finished.wait(lock, [&] { return outcome.done; });
            lines.swap(outcome.lines);
        }
        // Once a signal (or a reader of the output that went away) stopped the run, nothing more.
        if (InterruptRequested() && StopSignal() == SIGPIPE) continue;
        for (const Line& line : lines) {
            switch (line.kind) {
                case Line::Error: console.Error(line.text); break;
                case Line::Info: console.Info(line.text); break;
                case Line::Detail: console.Detail(line.text); break;
            }
        }
        result = WorseExit(result, outcome.result);
    }
    for (std::thread& worker : pool) worker.join();
    return InterruptRequested() ? InterruptExitCode() : result;
}

}  // namespace qarc
