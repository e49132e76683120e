// stream_encoder.h — the archive encoder fed piece by piece: the directory first, then every entry's
// bytes in order, with the encoded stream handed out as it is made. Memory stays bounded whatever the
// input's size: the window and one segment per parse thread, plus the tokens waiting to be coded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "encoder/archive_encoder.h"

namespace encoder {

// An entry as the directory describes it; its bytes come later.
struct EntryHeader {
    std::string name;
    std::string extra;
    uint64_t size = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
};

// Receives the logical stream (all volumes joined, no volume numbers) in order. Returns false with
// *error to stop the encoder.
using StreamOutput = std::function<bool(const uint8_t* bytes, size_t size, std::string* error)>;

// Bytes of the stream parsed on their own as one segment; a multiple of the chunk size in which
// parse_job.cpp looks for incompressible input. Smaller segments let more threads work on a small
// file and the coder start sooner, but each first records the whole window (2 MiB). The optimal
// parser's deep search dwarfs that: on the corpus with 16 threads 256 KiB took 2.2-2.3 s, 512 KiB
// 2.4-2.5 s, 1 MiB 2.9 s, sizes within 0.1 %. The fast parsers spend most of their time on it, so
// theirs are larger.
inline uint32_t SegmentSize(Parser parser) { return parser == Parser::Optimal ? 1u << 18 : 1u << 20; }

class StreamEncoder {
public:
    StreamEncoder(const Options& options, StreamOutput output);
    ~StreamEncoder();
    StreamEncoder(const StreamEncoder&) = delete;
    StreamEncoder& operator=(const StreamEncoder&) = delete;

    // Checks the directory (see EncodeArchive for what is refused) and puts it out.
    bool Begin(const std::vector<EntryHeader>& directory, std::string* error);
    // Bytes of the current entry; an entry may come in any number of pieces.
    bool Append(const uint8_t* bytes, size_t size, std::string* error);
    // Ends the current entry, which must have had exactly its size.
    bool EndEntry(std::string* error);
    // After the last entry: codes what is left and puts out the end of the stream. Every thread the
    // encoder started has ended when this returns.
    bool Finish(std::string* error);

    // Parse threads Options::threads asks for (0: one per core), never more than the cores. Begin also
    // starts no more than the input has segments.
    static int ThreadsFor(int requested);
    // The most memory the encoder takes with options and that many parse threads: the program's
    // buffers and the coder, and per thread its match finder's tables and the in-flight segments
    // with their windows (measured on the corpus: 42, 144 and 446 MiB at 1, 4 and 15 threads
    // with the optimal parser, against 62, 148 and 453 here).
    static uint64_t MemoryFor(const Options& options, int threads);
    // The parse threads the encoder uses: Options::threads, less where Options::memoryLimit needs it.
    static int ThreadsWithin(const Options& options);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace encoder
