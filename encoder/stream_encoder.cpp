// stream_encoder.cpp — segments cut from the input as it arrives, parsed on worker threads, coded in
// stream order by the one arithmetic coder, and the coded bytes handed out as they are made.
#include "encoder/stream_encoder.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "format/directory_bytes.h"
#include "encoder/bit_merger.h"
#include "encoder/bit_writer.h"
#include "encoder/parse_job.h"
#include "encoder/range_encoder.h"
#include "encoder/token_encoder.h"

namespace encoder {

namespace {

using quillon::kMaxEntries;
using quillon::kMaxEntrySize;
using quillon::kMaxTotalSize;
using quillon::kMaxWindowBits;
using quillon::kMinWindowBits;
constexpr size_t kMaxStringLength = quillon::kMaxCountedStringLength;
// Coded bytes are handed out in pieces of at least this size.
constexpr size_t kOutputPiece = 1u << 16;

bool Check(const std::vector<EntryHeader>& entries, const Options& options, std::string* error) {
    if (entries.size() > kMaxEntries) {
        *error = "too many entries (" + std::to_string(entries.size()) + "; at most 65535)";
        return false;
    }
    if (options.level != -1 && (options.level < kMinLevel || options.level > kMaxLevel)) {
        *error = "level " + std::to_string(options.level) + " out of range 0..9";
        return false;
    }
    if (options.windowBits < kMinWindowBits || options.windowBits > kMaxWindowBits) {
        *error = "window bits " + std::to_string(options.windowBits) + " out of range 9..21";
        return false;
    }
    if (!quillon::IsAcceptedVersion(options.version1, options.version2)) {
        *error = "version " + std::to_string(options.version1) + "." + std::to_string(options.version2) +
                 " would be refused by the reader (a nonzero first version needs a second of 90 or more)";
        return false;
    }
    uint64_t total = 0;
    for (const EntryHeader& entry : entries) {
        if (entry.name.size() > kMaxStringLength || entry.extra.size() > kMaxStringLength) {
            *error = "entry name or extra text longer than 32767 bytes: " + entry.name.substr(0, 64);
            return false;
        }
        if (entry.size > kMaxEntrySize) {
            *error = "entry of 2 GiB or more: " + entry.name;
            return false;
        }
        total += entry.size;
    }
    if (total > kMaxTotalSize) {
        *error = "archive contents of 4 GiB or more";
        return false;
    }
    return true;
}

void PutDirectory(const std::vector<EntryHeader>& entries, const Options& options, std::vector<uint8_t>* out) {
    quillon::HeaderFields header;
    header.version1 = options.version1;
    header.version2 = options.version2;
    header.entryCount = uint16_t(entries.size());
    header.windowBits = uint8_t(options.windowBits);
    header.reserved = options.reserved;
    quillon::AppendHeader(out, header);
    for (const EntryHeader& entry : entries)
        quillon::AppendDirectoryRecord(out, {entry.name, entry.extra, uint32_t(entry.size), entry.dosTime, entry.dosDate});
}

struct PendingJob {
    ParseJob job;
    bool parsed = false;
};

// Threads that parse jobs in the order they were queued; the caller waits for each job it codes.
class ParsePool {
public:
    ParsePool(int threads, const ParseSettings& settings) : settings_(settings) {
        for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
    }
    ~ParsePool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        queued_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }

    void Queue(PendingJob* job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(job);
        }
        queued_.notify_one();
    }

    void WaitFor(PendingJob* job) {
        std::unique_lock<std::mutex> lock(mutex_);
        parsed_.wait(lock, [job] { return job->parsed; });
    }

private:
    void Work() {
        for (;;) {
            PendingJob* job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                // Stopping: what is still queued will not be coded.
                if (stopping_) return;
                job = queue_.front();
                queue_.pop_front();
            }
            ParseSegment(settings_, &job->job);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                job->parsed = true;
            }
            parsed_.notify_all();
        }
    }

    ParseSettings settings_;
    std::mutex mutex_;
    std::condition_variable queued_, parsed_;
    std::deque<PendingJob*> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

// The range coder and the output. Threaded, it replays the operations on a thread of its own while
// the caller follows the models through the next ones: each half took about half of the serial
// coder's time on random bytes.
class CodingStage {
public:
    CodingStage(StreamOutput* output, bool threaded) : output_(output), writer_(&coded_), merger_(&writer_), coder_(&merger_) {
        if (threaded) thread_ = std::thread([this] { Run(); });
    }
    ~CodingStage() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    // Takes the operations, all of *ops, and leaves in *ops a vector to fill again (its contents
    // are left over). False with *error once the output has failed.
    bool Submit(std::vector<uint64_t>* ops, std::string* error) {
        if (!thread_.joinable()) {
            CodingOps::Replay(*ops, coder_);
            return Flush(false, error);
        }
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return failed_ || queue_.size() < kQueued; });
        if (failed_) {
            *error = failure_;
            return false;
        }
        queue_.push_back(std::move(*ops));
        // A piece's vector goes back and forth: a new one for each piece was filled through its
        // reallocations and fresh pages, a tenth of the main thread's time on random bytes. The one
        // replayed longest ago: the coder's cache has let go of it, so writing it again does not
        // take every line back from the coder's core first.
        if (spare_.size() >= kSpares) {
            *ops = std::move(spare_.front());
            spare_.pop_front();
        } else {
            *ops = std::vector<uint64_t>();
        }
        changed_.notify_all();
        return true;
    }

    // After the last operations: ends the stream and puts out the rest.
    bool Finish(std::string* error) {
        if (thread_.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                finishing_ = true;
            }
            changed_.notify_all();
            thread_.join();
            if (failed_) {
                *error = failure_;
                return false;
            }
        }
        coder_.Finish();
        // The decoder holds the byte with its next unread bit: when the last bit it takes ends a byte,
        // it fetches one more. That byte must exist, or it would look for a volume behind the last.
        if (writer_.BitCount() % 8 == 0) writer_.PutBits(0, 8);
        writer_.PadToByte();
        return Flush(true, error);
    }

private:
    static constexpr size_t kQueued = 4;
    static constexpr size_t kSpares = 4;

    void Run() {
        for (;;) {
            std::vector<uint64_t> ops;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return stopping_ || finishing_ || !queue_.empty(); });
                if (stopping_ || queue_.empty()) return;
                ops = std::move(queue_.front());
                queue_.pop_front();
            }
            changed_.notify_all();
            CodingOps::Replay(ops, coder_);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                spare_.push_back(std::move(ops));
            }
            std::string error;
            if (!Flush(false, &error)) {
                std::lock_guard<std::mutex> lock(mutex_);
                failed_ = true;
                failure_ = error;
                changed_.notify_all();
                return;
            }
        }
    }

    bool Flush(bool all, std::string* error) {
        if (coded_.empty() || (!all && coded_.size() < kOutputPiece)) return true;
        if (!(*output_)(coded_.data(), coded_.size(), error)) return false;
        coded_.clear();
        return true;
    }

    StreamOutput* output_;
    std::vector<uint8_t> coded_;
    BitWriter writer_;
    BitMerger merger_;
    RangeEncoder coder_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<uint64_t>> queue_;
    std::deque<std::vector<uint64_t>> spare_;  // replayed pieces' vectors, kept for their capacity
    bool stopping_ = false, finishing_ = false, failed_ = false;
    std::string failure_;
    std::thread thread_;
};

}  // namespace

struct StreamEncoder::State {
    State(const Options& o, StreamOutput out)
        : options(o), output(std::move(out)), windowSize(uint32_t(1) << std::clamp(o.windowBits, kMinWindowBits, kMaxWindowBits)),
          settings(SettingsFor(o, windowSize)), segmentSize(settings.segmentSize),
          tokens(windowSize, &ops) {}

    Options options;
    StreamOutput output;
    uint32_t windowSize;
    ParseSettings settings;
    uint32_t segmentSize;

    std::vector<uint64_t> entrySizes;
    size_t entryIndex = 0;
    uint64_t entryDone = 0;
    uint16_t checksum = 0;
    std::deque<uint16_t> checksums;  // of entries ended but not yet coded
    uint64_t totalSize = 0;
    uint64_t codedSize = 0;

    std::vector<uint8_t> window;  // the last windowSize bytes before the filling job's segment
    std::unique_ptr<PendingJob> filling;
    std::deque<std::unique_ptr<PendingJob>> inFlight;  // queued or parsed, in stream order
    size_t maxInFlight = 1;
    std::unique_ptr<ParsePool> pool;
    std::unique_ptr<SerialParser> serial;  // without the pool

    CodingOps ops;
    TokenEncoder tokens;
    std::unique_ptr<CodingStage> stage;
    bool failed = false;
    std::string failure;

    void StartJob() {
        filling = std::make_unique<PendingJob>();
        filling->job.bytes.reserve(window.size() + segmentSize);
        filling->job.bytes.assign(window.begin(), window.end());
        filling->job.historySize = uint32_t(window.size());
    }

    uint32_t SegmentFill() const { return uint32_t(filling->job.bytes.size()) - filling->job.historySize; }

    bool Code(PendingJob& pending, std::string* error) {
        const ParseJob& job = pending.job;
        const uint8_t* data = job.bytes.data();
        uint32_t pos = job.historySize;
        for (uint32_t word : job.tokens.Words()) {
            if (TokenList::IsMatch(word)) {
                uint32_t length = TokenList::MatchLength(word);
                tokens.Match(length, TokenList::MatchOffset(word));
                pos += length;
            } else if (word == TokenList::kEntryEnd) {
                tokens.Checksum(checksums.front());
                checksums.pop_front();
            } else {
                for (uint32_t end = pos + word; pos < end;) {
                    // Up to the end of the piece: two operations a literal.
                    size_t room = (CodingOps::kPiece + CodingOps::kMaxPerToken - ops.Size()) / 2;
                    size_t take = std::min<size_t>(end - pos, room);
                    tokens.Literals(data + pos, take);
                    pos += uint32_t(take);
                    if (ops.Size() >= CodingOps::kPiece && !SubmitOps(error)) return false;
                }
            }
            if (ops.Size() >= CodingOps::kPiece && !SubmitOps(error)) return false;
        }
        codedSize += pos - job.historySize;
        if (options.progress) options.progress(codedSize, totalSize);
        return true;
    }

    bool SubmitOps(std::string* error) {
        bool good = stage->Submit(&ops.Piece(), error);
        ops.Restart();
        return good;
    }

    // Hands the filled job to the parsers and codes those that are due.
    bool Dispatch(std::string* error) {
        // The next segment's window: the last windowSize bytes up to here.
        const std::vector<uint8_t>& bytes = filling->job.bytes;
        size_t keep = std::min<size_t>(bytes.size(), windowSize);
        window.assign(bytes.end() - std::ptrdiff_t(keep), bytes.end());
        if (!pool) {
            serial->Parse(&filling->job);
            bool good = Code(*filling, error);
            StartJob();
            return good;
        }
        pool->Queue(filling.get());
        inFlight.push_back(std::move(filling));
        StartJob();
        while (inFlight.size() > maxInFlight)
            if (!CodeOldest(error)) return false;
        return true;
    }

    bool CodeOldest(std::string* error) {
        pool->WaitFor(inFlight.front().get());
        bool good = Code(*inFlight.front(), error);
        inFlight.pop_front();
        return good;
    }

    bool Fail(const std::string& message, std::string* error) {
        failed = true;
        failure = message;
        *error = message;
        return false;
    }
};

StreamEncoder::StreamEncoder(const Options& options, StreamOutput output)
    : state_(std::make_unique<State>(options, std::move(output))) {}

StreamEncoder::~StreamEncoder() {
    // Workers may still be parsing queued jobs, or coding: stop them before the jobs go.
    if (state_) {
        state_->pool.reset();
        state_->stage.reset();
    }
}

int StreamEncoder::ThreadsFor(int requested) {
    const unsigned cores = std::thread::hardware_concurrency();
    const int available = cores == 0 ? 1 : int(cores);
    // Threads beyond the cores only take turns on them, each with its own finder and segments in
    // flight: 4096 of them took 1.8 GB for a 16 MB input that one thread codes in 67 MB.
    return requested > 0 ? std::min(requested, available) : available;
}

uint64_t StreamEncoder::MemoryFor(const Options& options, int threads) {
    const ParseSettings settings = SettingsFor(options, uint32_t(1) << std::clamp(options.windowBits, kMinWindowBits, kMaxWindowBits));
    const uint64_t window = settings.windowSize, segment = settings.segmentSize;
    constexpr uint64_t kBase = uint64_t(32) << 20;
    // One thread parses with the serial parser (two windows and a segment of data beside its finder);
    // more keep threads + 2 segments in flight, each with its window and its tokens.
    if (threads <= 1) return kBase + MatchFinderBytes(settings, true) + 2 * window + segment;
    return kBase + uint64_t(threads) * MatchFinderBytes(settings, false) + uint64_t(threads + 2) * (window + 2 * segment);
}

int StreamEncoder::ThreadsWithin(const Options& options) {
    int threads = ThreadsFor(options.threads);
    if (options.memoryLimit == 0) return threads;
    while (threads > 1 && MemoryFor(options, threads) > options.memoryLimit) --threads;
    return threads;
}

bool StreamEncoder::Begin(const std::vector<EntryHeader>& directory, std::string* error) {
    State& s = *state_;
    std::vector<uint8_t> header;
    if (!Check(directory, s.options, error)) return s.Fail(*error, error);
    PutDirectory(directory, s.options, &header);
    for (const EntryHeader& entry : directory) {
        s.entrySizes.push_back(entry.size);
        s.totalSize += entry.size;
    }
    // A segment is the most one thread parses at a time: more threads than segments would wait.
    const uint64_t segments = std::max<uint64_t>(1, (s.totalSize + s.segmentSize - 1) / s.segmentSize);
    const int threads = int(std::min<uint64_t>(uint64_t(ThreadsWithin(s.options)), segments));
    s.stage = std::make_unique<CodingStage>(&s.output, threads > 1);
    if (threads > 1) {
        s.pool = std::make_unique<ParsePool>(threads, s.settings);
        // Two more than the threads, so that none waits while the coder works through the oldest.
        s.maxInFlight = size_t(threads) + 2;
    } else {
        s.serial = std::make_unique<SerialParser>(s.settings, s.segmentSize);
    }
    s.StartJob();
    if (!s.output(header.data(), header.size(), error)) return s.Fail(*error, error);
    return true;
}

bool StreamEncoder::Append(const uint8_t* bytes, size_t size, std::string* error) {
    State& s = *state_;
    if (s.failed) return s.Fail(s.failure, error);
    if (!s.stage) return s.Fail("no directory given", error);
    if (s.entryIndex >= s.entrySizes.size() || s.entrySizes[s.entryIndex] - s.entryDone < size)
        return s.Fail("more bytes than the directory gives the entry", error);
    s.entryDone += size;
    uint16_t checksum = s.checksum;
    for (size_t i = 0; i < size; ++i) {
        checksum = uint16_t(checksum ^ bytes[i]);
        checksum = uint16_t((checksum << 1) | (checksum >> 15));
    }
    s.checksum = checksum;
    while (size > 0) {
        size_t take = std::min<size_t>(size, s.segmentSize - s.SegmentFill());
        s.filling->job.bytes.insert(s.filling->job.bytes.end(), bytes, bytes + take);
        bytes += take;
        size -= take;
        if (s.SegmentFill() == s.segmentSize && !s.Dispatch(error)) return s.Fail(*error, error);
    }
    return true;
}

bool StreamEncoder::EndEntry(std::string* error) {
    State& s = *state_;
    if (s.failed) return s.Fail(s.failure, error);
    if (!s.stage) return s.Fail("no directory given", error);
    if (s.entryIndex >= s.entrySizes.size()) return s.Fail("more entries than the directory holds", error);
    if (s.entryDone != s.entrySizes[s.entryIndex])
        return s.Fail("entry " + std::to_string(s.entryIndex + 1) + " has " + std::to_string(s.entryDone) +
                          " bytes, the directory says " + std::to_string(s.entrySizes[s.entryIndex]),
                      error);
    s.filling->job.entryEnds.push_back(s.SegmentFill());
    s.checksums.push_back(s.checksum);
    s.checksum = 0;
    s.entryDone = 0;
    ++s.entryIndex;
    return true;
}

bool StreamEncoder::Finish(std::string* error) {
    State& s = *state_;
    if (s.failed) return s.Fail(s.failure, error);
    if (!s.stage) return s.Fail("no directory given", error);
    if (s.entryIndex != s.entrySizes.size()) return s.Fail("fewer entries than the directory holds", error);
    if (s.SegmentFill() > 0 || !s.filling->job.entryEnds.empty()) {
        if (!s.Dispatch(error)) return s.Fail(*error, error);
    }
    while (!s.inFlight.empty())
        if (!s.CodeOldest(error)) return s.Fail(*error, error);
    if (!s.SubmitOps(error) || !s.stage->Finish(error)) return s.Fail(*error, error);
    // No thread outlives the stream: the caller may block signals for its last steps in its own.
    s.pool.reset();
    s.stage.reset();
    s.failed = true;
    s.failure = "the stream has ended";
    return true;
}

}  // namespace encoder
