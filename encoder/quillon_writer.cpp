// quillon_writer.cpp — the C interface of the streaming encoder: options and entries gathered until
// the first byte, then the stream encoder fed in pieces and its volumes cut into files or a callback.
#include "quillon_writer.h"

#include <algorithm>
#include <atomic>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "encoder/archive_encoder.h"
#include "encoder/volume_files.h"
#include "encoder/stream_encoder.h"
#include "format/directory_bytes.h"
#include "format/dos_time.h"
#include "format/entry_digest.h"
#include "format/media_sizes.h"
#include "format/sha256.h"
#include "format/stored_name.h"
#include "platform/code_page.h"
#include "platform/utf8_file.h"
#include "quillon.h"

namespace {

using quillon::kMaxEntries;
using quillon::kMaxEntrySize;

// A stored name as UTF-8, for messages.
std::string Utf8Of(const std::string& cp1252) {
    // One code page 1252 byte becomes at most three bytes of UTF-8 (the euro sign, 0x80, becomes
    // E2 82 AC), and one more byte holds the terminator. A name of 10 bytes thus gets 31, and an
    // empty one still gets room for its zero.
    std::string utf8(cp1252.size() * 3 + 1, '\0');
    platform::Cp1252ToUtf8Exact(cp1252.c_str(), &utf8[0], utf8.size());
    // Drops the unused tail, so that text appended to the result does not land behind zero bytes.
    utf8.resize(std::strlen(utf8.c_str()));
    return utf8;
}

// Where the cut volumes go. status says why the last write failed.
class VolumeOutput : public encoder::VolumeSink {
public:
    // Begin sets this to QUILLON_OK before the first byte goes out, so from then on any other
    // value means that the output itself failed, and EncoderFailed reports that value.
    int status = QUILLON_WRITE_ERROR;
    virtual bool Close(std::string*) { return true; }
    // The archive was not finished: take back what was put out, where that is possible.
    virtual void Abandon() {}
};

// Hands each volume to the caller's function. Close and Abandon stay the base's, since a volume
// already handed over cannot be taken back, and the replace option has no effect here.
class CallbackOutput final : public VolumeOutput {
public:
    CallbackOutput(quillon_volume_write_fn write, void* context) : write_(write), context_(context) {}
    bool WriteVolume(int number, const uint8_t* bytes, size_t size, std::string* error) override {
        // Nonzero from the callback means go on, zero means stop, as with the progress callback.
        if (write_(context_, number, bytes, size) != 0) return true;
        // Needed although the member starts with this value: Begin has reset it to QUILLON_OK, and
        // without the assignment the stop would be reported as an invalid argument.
        status = QUILLON_WRITE_ERROR;
        *error = "the volume callback stopped the writer at volume " + std::to_string(number);
        return false;
    }

private:
    quillon_volume_write_fn write_;
    void* context_;
};

// How many volumes of the archive now at firstVolume are its own: those a full read of it passes
// through. Later volumes are named after the text before the first dot only, so a file named like
// one (another set's, or an unrelated one that happens to begin with its number) is known to be the
// old set's only when its stream decodes through it. 1 when there is no second volume or the read
// fails: then only the first volume is taken for the old archive.
int VolumesOfTheOldSet(const std::string& firstVolume) {
    platform::OpenFailure why;
    const platform::Utf8File second = platform::OpenUtf8ForReading(encoder::VolumeName(firstVolume, 2).c_str(), &why);
    if (second == platform::kNoFile) return 1;
    uint8_t number[2] = {};
    // A cheap test before the full read: the second volume has to begin with its number as two
    // bytes, low byte first, so 02 00. A file shorter than two bytes fails it as well.
    const bool numbered = platform::ReadUtf8File(second, number, 2) == 2 && number[0] == 2 && number[1] == 0;
    platform::CloseUtf8File(second);
    if (!numbered) return 1;
    quillon_reader* reader = quillon_reader_new();
    if (reader == nullptr) return 1;
    int status = quillon_open(reader, firstVolume.c_str());
    const int32_t entries = status == QUILLON_OK ? quillon_entry_count(reader) : 0;
    // The bytes themselves are not wanted, only the reader's passage through the volumes;
    // returning 1 lets it continue.
    auto discard = [](void*, const void*, size_t) { return 1; };
    // Every entry is read to its end because the reader counts the volumes it has opened, and
    // opening the archive alone need not reach the last of them. The first failure ends the loop
    // and leaves its status for the test below.
    for (int32_t i = 0; status == QUILLON_OK && i < entries; ++i) status = quillon_read_entry(reader, i, discard, nullptr);
    quillon_archive_info info{};
    const bool read = status == QUILLON_OK && quillon_archive_information(reader, &info) == QUILLON_OK;
    quillon_reader_free(reader);
    // If the entries decode through volumes 1 to 3 and a file named like volume 4 lies beside
    // them, the answer is 3 and the fourth file is not counted as part of the old set.
    return read && info.volumes_opened > 1 ? info.volumes_opened : 1;
}

// Volume files by the reader's naming rule, through encoder::VolumeFiles: all of them or none.
class FileOutput final : public VolumeOutput {
public:
    // The path is copied into firstVolume_ first and only then moved into files_. Members are
    // initialised in the order they are declared, so firstVolume_ must stay declared before
    // files_, or it would be copied from an emptied string.
    explicit FileOutput(std::string firstVolume) : firstVolume_(firstVolume), files_(std::move(firstVolume)) {}

    bool WriteVolume(int number, const uint8_t* bytes, size_t size, std::string* error) override {
        if (files_.WriteVolume(number, bytes, size, error)) return true;
        status = StatusOf(files_.failure());
        return false;
    }

    bool Close(std::string* error) override {
        // Counted before Commit, while the old archive still stands under these names. This
        // decodes the whole old archive, so closing can take long when a large set is replaced;
        // with replace off nothing is read.
        const int owned = replace ? VolumesOfTheOldSet(firstVolume_) : 1;
        const auto existing = replace ? encoder::ExistingVolumes::ReplaceOwnSet : encoder::ExistingVolumes::Refuse;
        if (files_.Commit(existing, owned, error)) return true;
        status = StatusOf(files_.failure());
        return false;
    }

    void Abandon() override { files_.Abandon(); }

    // Read only in Close; quillon_writer::Begin copies the writer's option into it.
    bool replace = true;

private:
    // Translates the failure kinds that have a status of their own; whatever else VolumeFiles
    // reports counts as a write error.
    static int StatusOf(encoder::VolumeFiles::Failure failure) {
        switch (failure) {
            case encoder::VolumeFiles::Failure::CannotCreate: return QUILLON_CANNOT_CREATE_FILE;
            case encoder::VolumeFiles::Failure::NoSpace: return QUILLON_NO_SPACE;
            case encoder::VolumeFiles::Failure::InTheWay: return QUILLON_FILE_IN_THE_WAY;
            default: return QUILLON_WRITE_ERROR;
        }
    }

    std::string firstVolume_;
    encoder::VolumeFiles files_;
};

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace

// The state behind the C handle. While Gathering, the setters fill options, directory and output;
// the first write or finish calls Begin, which moves to Writing; finish ends in Finished. Fail
// leads to Failed, which no call leaves. Bytes go from quillon_writer_write to the encoder, from
// there through Begin's callback to the cutter, and from the cutter to the output.
struct quillon_writer {
    enum class Stage { Gathering, Writing, Finished, Failed };

    encoder::Options options;
    std::vector<encoder::EntryHeader> directory;
    // Only quillon_writer_finish uses this sum, for the last progress report.
    uint64_t archiveInput = 0;  // the entries' bytes in all
    // The SHA-256 each entry was added with (an empty extra string: none), checked as its bytes arrive,
    // so that an archive never vouches for bytes other than those its digest names.
    std::vector<std::array<uint8_t, 32>> declaredDigests;
    std::unique_ptr<quillon::Sha256> entryDigest;  // of the current entry's bytes so far, when declared
    // Made on first use, so an empty entry with a declared digest, for which no Update is ever
    // called, is still checked against the hash of no bytes.
    quillon::Sha256& EntryDigest() {
        if (!entryDigest) entryDigest = std::make_unique<quillon::Sha256>();
        return *entryDigest;
    }
    std::unique_ptr<VolumeOutput> output;
    bool replace = true;
    quillon_writer_progress_fn progress = nullptr;
    void* progressContext = nullptr;
    // Set when the progress callback said stop, on whichever thread called it.
    std::atomic<bool> cancelled{false};
    // False once a stop has been recorded, and the callback is then not asked again. Without a
    // callback nothing sets the flag and the answer is true.
    bool GoOn(uint64_t done, uint64_t total) {
        if (progress != nullptr && !cancelled.load() && progress(progressContext, done, total) == 0) cancelled.store(true);
        return !cancelled.load();
    }
    // Holds a bare pointer to output, and the encoder's callback uses both, so the encoder has to
    // end first and the output last. The cutter is kept after a failure, so the volume count and
    // archive size can still be asked for.
    std::unique_ptr<encoder::VolumeCutter> cutter;
    std::unique_ptr<encoder::StreamEncoder> encoder;
    Stage stage = Stage::Gathering;
    size_t entry = 0;        // the entry the next byte belongs to
    uint64_t entryDone = 0;  // its bytes so far
    int failure = QUILLON_OK;
    std::string error;
    bool streamFailed = false;  // the encoder's output failed: output->status says why

    // For a call that changes nothing: the stage stays as it is, so the caller can correct the
    // argument and go on with the same writer.
    int Refuse(int status, std::string message) {
        error = std::move(message);
        return status;
    }
    // A failure once writing began: the archive is lost and every later call repeats it.
    int Fail(int status, std::string message) {
        // The first failure wins; a later one must not replace the status and message that tell
        // the cause.
        if (stage == Stage::Failed) return failure;
        stage = Stage::Failed;
        failure = status;
        error = std::move(message);
        encoder.reset();  // its threads end before the output goes
        if (output) output->Abandon();
        return status;
    }
    // A failed encoder call has two sources. If the output failed or the user cancelled,
    // streamFailed is set and output->status names the reason; otherwise the encoder or the cutter
    // refused what it was given.
    int EncoderFailed(const std::string& message) {
        return Fail(streamFailed ? output->status : QUILLON_INVALID_ARGUMENT, message);
    }
    // A call that belongs before the first write, or one after the end.
    int Begun() {
        if (stage == Stage::Failed) return failure;
        return Refuse(QUILLON_INVALID_ARGUMENT, stage == Stage::Finished ? "the archive is finished" : "writing has begun");
    }

    int Begin();
    int EndCompleteEntries();
};

// Starts the encoder and puts out the directory.
int quillon_writer::Begin() {
    // Refused, not failed: the stage is still Gathering, so an output can be chosen and the call
    // repeated.
    if (!output) return Refuse(QUILLON_INVALID_ARGUMENT, "no output chosen (quillon_writer_to_path or _to_callback)");
    cutter = std::make_unique<encoder::VolumeCutter>(options.maxVolumeSize, output.get());
    // Passed on here and not when the path is chosen, so that the option and the output may be set
    // in either order.
    if (auto* files = dynamic_cast<FileOutput*>(output.get())) files->replace = replace;
    // The answer of GoOn is dropped because this hook returns nothing. A stop takes effect through
    // the cancelled flag, which the output callback below looks at before each piece and finish
    // looks at once more at the end.
    if (progress != nullptr) options.progress = [this](uint64_t done, uint64_t total) { GoOn(done, total); };
    encoder = std::make_unique<encoder::StreamEncoder>(
        options, [this](const uint8_t* bytes, size_t size, std::string* message) {
            if (cancelled.load()) {
                output->status = QUILLON_CANCELLED;
                *message = "cancelled by the progress callback";
                streamFailed = true;
                return false;
            }
            if (cutter->Write(bytes, size, message)) return true;
            // The status was QUILLON_OK when writing began, so a change means the output refused
            // the volume. If it is still QUILLON_OK, the cutter itself gave up, and EncoderFailed
            // answers with QUILLON_INVALID_ARGUMENT.
            streamFailed = output->status != QUILLON_OK;
            return false;
        });
    stage = Stage::Writing;
    // The cutter's own refusals (too many volumes) are not the output's.
    output->status = QUILLON_OK;
    std::string message;
    // The encoder is given every name and size before the first entry byte, which is why entries
    // can be added only while gathering.
    if (!encoder->Begin(directory, &message)) return EncoderFailed(message);
    return QUILLON_OK;
}

// Ends every entry that has all its bytes, up to the first that still wants some, so that empty
// entries end where they stand.
int quillon_writer::EndCompleteEntries() {
    std::string message;
    // With entries of 0, 5 and 0 bytes, the call before the first byte ends the first entry and
    // stops at the second (0 of 5). After five bytes the next call ends the second and third, and
    // entry equals directory.size().
    while (entry < directory.size() && entryDone == directory[entry].size) {
        // AddEntry fills extra only when a digest was given. For other entries declaredDigests
        // holds zeros, which must not be compared.
        if (!directory[entry].extra.empty()) {
            if (EntryDigest().Finish() != declaredDigests[entry])
                return Fail(QUILLON_DIGEST_MISMATCH, Utf8Of(directory[entry].name) +
                                                         ": its bytes do not have the SHA-256 it was added with");
            // The next declared entry has to start with a fresh hash; EntryDigest makes it when
            // asked.
            entryDigest.reset();
        }
        if (!encoder->EndEntry(&message)) return EncoderFailed(message);
        ++entry;
        entryDone = 0;
    }
    return QUILLON_OK;
}

extern "C" {

// Gives null when there is no memory, since a C caller cannot catch std::bad_alloc.
quillon_writer* quillon_writer_new(void) { return new (std::nothrow) quillon_writer(); }

void quillon_writer_free(quillon_writer* writer) {
    if (writer == nullptr) return;
    // As in Fail, the encoder's threads must have ended before the output is abandoned, since they
    // may still be using it.
    writer->encoder.reset();
    // Freeing a writer before it finished discards the archive. After Fail this is the second
    // Abandon on the same output, so an implementation has to bear repeated calls, and calls
    // before any volume was written.
    if (writer->stage != quillon_writer::Stage::Finished && writer->output) writer->output->Abandon();
    delete writer;
}

// The option's name in quillon_writer.h, for the messages that refuse a value of it.
static const char* OptionName(int option) {
    switch (option) {
        case QUILLON_WRITER_WINDOW_BITS: return "QUILLON_WRITER_WINDOW_BITS";
        case QUILLON_WRITER_VOLUME_SIZE: return "QUILLON_WRITER_VOLUME_SIZE";
        case QUILLON_WRITER_PARSER: return "QUILLON_WRITER_PARSER";
        case QUILLON_WRITER_THREADS: return "QUILLON_WRITER_THREADS";
        case QUILLON_WRITER_VERSION1: return "QUILLON_WRITER_VERSION1";
        case QUILLON_WRITER_VERSION2: return "QUILLON_WRITER_VERSION2";
        case QUILLON_WRITER_RESERVED: return "QUILLON_WRITER_RESERVED";
        case QUILLON_WRITER_LEVEL: return "QUILLON_WRITER_LEVEL";
        case QUILLON_WRITER_MEMORY_LIMIT: return "QUILLON_WRITER_MEMORY_LIMIT";
        case QUILLON_WRITER_REPLACE: return "QUILLON_WRITER_REPLACE";
        default: return "an unknown option";
    }
}

// Each accepted value returns from within the switch. A break means out of range and leads to the
// shared refusal at the end, with the option keeping its former value.
int quillon_writer_set_option(quillon_writer* writer, int option, int64_t value) {
    if (writer == nullptr) return QUILLON_INVALID_ARGUMENT;
    if (writer->stage != quillon_writer::Stage::Gathering)
        return writer->Begun();
    // Both ends are included. The test is made on the full 64 bits, before the casts below narrow
    // the value.
    auto inRange = [&](int64_t low, int64_t high) { return value >= low && value <= high; };
    encoder::Options& o = writer->options;
    switch (option) {
    case QUILLON_WRITER_WINDOW_BITS:
        if (!inRange(9, 21)) break;
        o.windowBits = static_cast<int>(value);
        return QUILLON_OK;
    case QUILLON_WRITER_VOLUME_SIZE:
        // Zero is let through, while 1, 2 and all negative values are refused, so the cast to
        // unsigned does not turn a negative number into a huge size.
        if (value != 0 && value < 3) break;
        o.maxVolumeSize = static_cast<uint64_t>(value);
        return QUILLON_OK;
    case QUILLON_WRITER_PARSER:
        // The range test relies on the public parser constants being consecutive, with greedy the
        // lowest and optimal the highest; a new one outside them needs this line and the mapping
        // below changed.
        if (!inRange(QUILLON_PARSER_GREEDY, QUILLON_PARSER_OPTIMAL)) break;
        o.parser = value == QUILLON_PARSER_GREEDY ? encoder::Parser::Greedy
                   : value == QUILLON_PARSER_LAZY ? encoder::Parser::Lazy
                                                  : encoder::Parser::Optimal;
        return QUILLON_OK;
    case QUILLON_WRITER_THREADS:
        if (!inRange(0, 4096)) break;
        o.threads = static_cast<int>(value);
        return QUILLON_OK;
    case QUILLON_WRITER_VERSION1:
    case QUILLON_WRITER_VERSION2:
    case QUILLON_WRITER_RESERVED:
        if (!inRange(0, 255)) break;
        (option == QUILLON_WRITER_VERSION1 ? o.version1 : option == QUILLON_WRITER_VERSION2 ? o.version2 : o.reserved) =
            static_cast<uint8_t>(value);
        return QUILLON_OK;
    case QUILLON_WRITER_LEVEL:
        // -1 is accepted beside the real levels and stored as it is.
        if (value != -1 && !inRange(encoder::kMinLevel, encoder::kMaxLevel)) break;
        o.level = static_cast<int>(value);
        return QUILLON_OK;
    case QUILLON_WRITER_MEMORY_LIMIT:
        if (value < 0) break;
        o.memoryLimit = static_cast<uint64_t>(value);
        return QUILLON_OK;
    case QUILLON_WRITER_REPLACE:
        if (!inRange(0, 1)) break;
        // Kept in the writer and not in the encoder's options, since only the file output needs
        // it.
        writer->replace = value == 1;
        return QUILLON_OK;
    default:
        return writer->Refuse(QUILLON_INVALID_ARGUMENT, "unknown option " + std::to_string(option));
    }
    return writer->Refuse(QUILLON_INVALID_ARGUMENT,
                          "value " + std::to_string(value) + " out of range for " + OptionName(option));
}

// The writer owns the output only after success; a refused one is destroyed when this returns, and
// the one chosen earlier stays.
static int ChooseOutput(quillon_writer* writer, std::unique_ptr<VolumeOutput> output) {
    if (writer->stage != quillon_writer::Stage::Gathering) return writer->Begun();
    if (writer->output) return writer->Refuse(QUILLON_INVALID_ARGUMENT, "the output is already chosen");
    writer->output = std::move(output);
    return QUILLON_OK;
}

int quillon_writer_to_path(quillon_writer* writer, const char* first_volume) {
    if (writer == nullptr) return QUILLON_INVALID_ARGUMENT;
    if (first_volume == nullptr || first_volume[0] == '\0')
        return writer->Refuse(QUILLON_NO_ARCHIVE_NAME, "no path for the first volume");
    // Exceptions must not cross into C code, so a failed allocation becomes a status; the writer
    // is still usable afterwards.
    try {
        return ChooseOutput(writer, std::make_unique<FileOutput>(first_volume));
    } catch (const std::bad_alloc&) {
        return writer->Refuse(QUILLON_NO_MEMORY, "out of memory");
    }
}

int quillon_writer_to_callback(quillon_writer* writer, quillon_volume_write_fn write, void* context) {
    if (writer == nullptr) return QUILLON_INVALID_ARGUMENT;
    if (write == nullptr) return writer->Refuse(QUILLON_INVALID_ARGUMENT, "no volume callback");
    try {
        return ChooseOutput(writer, std::make_unique<CallbackOutput>(write, context));
    } catch (const std::bad_alloc&) {
        return writer->Refuse(QUILLON_NO_MEMORY, "out of memory");
    }
}

// Shared by both public calls; a null sha256 means no digest is declared. Every check comes before
// the entry is recorded, so a refused entry leaves the directory as it was.
static int AddEntry(quillon_writer* writer, const char* name, int64_t mtime, uint64_t size, const unsigned char* sha256) {
    if (writer == nullptr) return QUILLON_INVALID_ARGUMENT;
    if (writer->stage != quillon_writer::Stage::Gathering) return writer->Begun();
    try {
        // The caller's spelling is kept for the messages, as entry.name is in code page 1252 and
        // has its separators changed. A null name is treated as an empty one.
        const std::string shown = name == nullptr ? std::string() : name;
        encoder::EntryHeader entry;
        if (!platform::Utf8ToCp1252(shown, &entry.name))
            return writer->Refuse(QUILLON_UNSAFE_NAME, "\"" + shown + "\" is not UTF-8 that code page 1252 can hold");
        // Done before the name is judged, so that UnstorableNameReason sees the form that is
        // stored: docs/a.txt becomes docs\a.txt.
        for (char& c : entry.name)
            if (c == '/') c = '\\';
        // The limit applies to the stored bytes, not to the UTF-8 given: an e with an acute accent
        // counts once here, though it came as two bytes.
        if (entry.name.size() > quillon::kMaxCountedStringLength)
            return writer->Refuse(QUILLON_INVALID_ARGUMENT, "a name longer than 32767 bytes: " + shown.substr(0, 64));
        // Only names the reader extracts below its destination, on either system.
        if (const char* why = quillon::UnstorableNameReason(entry.name))
            return writer->Refuse(QUILLON_UNSAFE_NAME, "\"" + shown + "\": " + why);
        if (size > kMaxEntrySize) return writer->Refuse(QUILLON_INVALID_ARGUMENT, "an entry of 2 GiB or more: " + shown);
        // Equality is enough, since the directory grows by one entry at a time.
        if (writer->directory.size() == kMaxEntries) return writer->Refuse(QUILLON_INVALID_ARGUMENT, "more than 65535 entries");
        const quillon::DosStamp stamp = quillon::DosStampFromUnix(mtime == QUILLON_TIME_NOW ? Now() : mtime);
        entry.dosDate = stamp.date;
        entry.dosTime = stamp.time;
        entry.size = size;
        std::array<uint8_t, 32> digest{};
        if (sha256 != nullptr) {
            std::copy(sha256, sha256 + digest.size(), digest.begin());
            // This both stores the digest with the entry and marks the entry as one whose bytes
            // are to be hashed and checked.
            entry.extra = quillon::DigestExtraOf(digest);
        }
        writer->declaredDigests.push_back(digest);
        writer->directory.push_back(std::move(entry));
        writer->archiveInput += size;
        return QUILLON_OK;
    } catch (const std::bad_alloc&) {
        return writer->Refuse(QUILLON_NO_MEMORY, "out of memory");
    }
}

int quillon_writer_add_entry(quillon_writer* writer, const char* name, int64_t mtime, uint64_t size) {
    return AddEntry(writer, name, mtime, size, nullptr);
}

int quillon_writer_add_entry_sha256(quillon_writer* writer, const char* name, int64_t mtime, uint64_t size,
                                    const unsigned char* sha256) {
    if (writer != nullptr && sha256 == nullptr) return writer->Refuse(QUILLON_INVALID_ARGUMENT, "no digest given");
    return AddEntry(writer, name, mtime, size, sha256);
}

// Takes bytes in pieces of any size, regardless of where entries begin and end. A call with count
// 0 still begins writing, after which options and entries are fixed.
int quillon_writer_write(quillon_writer* writer, const void* bytes, size_t count) {
    using Stage = quillon_writer::Stage;
    if (writer == nullptr) return QUILLON_INVALID_ARGUMENT;
    if (bytes == nullptr && count > 0) return writer->Refuse(QUILLON_INVALID_ARGUMENT, "no bytes given");
    if (writer->stage == Stage::Failed || writer->stage == Stage::Finished) return writer->Begun();
    try {
        if (writer->stage == Stage::Gathering) {
            // This pattern, used throughout, relies on QUILLON_OK being zero: any other status is
            // returned at once.
            if (int status = writer->Begin()) return status;
        }
        const uint8_t* next = static_cast<const uint8_t*>(bytes);
        std::string message;
        while (count > 0) {
            // Full and empty entries are ended first, so the current entry has room for at least
            // one byte and each pass of the loop makes progress.
            if (int status = writer->EndCompleteEntries()) return status;
            if (writer->entry == writer->directory.size())
                return writer->Fail(QUILLON_INVALID_ARGUMENT, "more bytes than the entries' sizes");
            const uint64_t room = writer->directory[writer->entry].size - writer->entryDone;
            // With entries of 3 and 4 bytes, a write of 5 is split into 3 for the first and 2 for
            // the second, leaving entryDone at 2. The cast loses nothing, as room is then smaller
            // than count.
            const size_t take = room < count ? static_cast<size_t>(room) : count;
            if (!writer->directory[writer->entry].extra.empty()) {
                writer->EntryDigest().Update(next, take);
            }
            if (!writer->encoder->Append(next, take, &message)) return writer->EncoderFailed(message);
            writer->entryDone += take;
            next += take;
            count -= take;
        }
        // An entry filled by the last piece is still open here. It is ended, and its digest
        // checked, by the next write that brings bytes or by finish, so a mismatch may be reported
        // one call late.
        return QUILLON_OK;
    } catch (const std::bad_alloc&) {
        return writer->Fail(QUILLON_NO_MEMORY, "out of memory");
    } catch (const std::exception& e) {
        // Other standard exceptions share the memory status, but keep their own text in the
        // message.
        return writer->Fail(QUILLON_NO_MEMORY, e.what());
    }
}

// Completes the archive. Without an earlier write it begins here, which is enough when the entries
// are all empty.
int quillon_writer_finish(quillon_writer* writer) {
    using Stage = quillon_writer::Stage;
    if (writer == nullptr) return QUILLON_INVALID_ARGUMENT;
    if (writer->stage == Stage::Failed || writer->stage == Stage::Finished) return writer->Begun();
    try {
        if (writer->stage == Stage::Gathering) {
            if (int status = writer->Begin()) return status;
        }
        if (int status = writer->EndCompleteEntries()) return status;
        // Some entry still wants bytes, for instance one of 10 that got 4. The directory with its
        // size has already gone to the encoder, so the archive cannot be completed and this is a
        // failure, not a refusal.
        if (writer->entry != writer->directory.size()) {
            const auto& entry = writer->directory[writer->entry];
            return writer->Fail(QUILLON_INVALID_ARGUMENT, Utf8Of(entry.name) + ": " +
                                                              std::to_string(writer->entryDone) + " of its " +
                                                              std::to_string(entry.size) + " bytes were written");
        }
        std::string message;
        if (!writer->encoder->Finish(&message)) return writer->EncoderFailed(message);
        const uint64_t total = writer->archiveInput;
        // The last chance to cancel: it also catches a stop that came after the encoder's final
        // output, before Close puts the files in their places.
        if (!writer->GoOn(total, total)) return writer->Fail(QUILLON_CANCELLED, "cancelled by the progress callback");
        if (!writer->output->Close(&message)) return writer->Fail(writer->output->status, message);
        // Set only after Close succeeded, because quillon_writer_free abandons the output of any
        // writer that is not Finished.
        writer->stage = Stage::Finished;
        // Removes the text of earlier refusals that the caller has since put right.
        writer->error.clear();
        return QUILLON_OK;
    } catch (const std::bad_alloc&) {
        return writer->Fail(QUILLON_NO_MEMORY, "out of memory");
    } catch (const std::exception& e) {
        return writer->Fail(QUILLON_NO_MEMORY, e.what());
    }
}

int quillon_writer_set_progress(quillon_writer* writer, quillon_writer_progress_fn progress, void* context) {
    if (writer == nullptr) return QUILLON_INVALID_ARGUMENT;
    if (writer->stage != quillon_writer::Stage::Gathering) return writer->Begun();
    // Null turns reporting off. The choice is fixed once writing begins, because Begin installs
    // the encoder's hook only if a callback is set by then.
    writer->progress = progress;
    writer->progressContext = context;
    return QUILLON_OK;
}

int quillon_medium_size(const char* name, uint64_t* bytes) {
    if (bytes == nullptr) return QUILLON_INVALID_ARGUMENT;
    return quillon::MediumBytes(name, bytes) ? QUILLON_OK : QUILLON_INVALID_ARGUMENT;
}

const char* quillon_medium_name(int index) {
    const quillon::Medium* media = quillon::Media();
    // The list ends at an entry without a name, so it is walked up to index and not read beyond
    // that end. If entry 3 is the end, index 3 gives its null name and index 5 returns null at i =
    // 3. A negative index skips the loop and gives null.
    for (int i = 0; i < index; ++i)
        if (media[i].name == nullptr) return nullptr;
    return index < 0 ? nullptr : media[index].name;
}

// The text belongs to the writer: the pointer holds only until a later call changes the message or
// the writer is freed, so a caller who needs it longer must copy it.
const char* quillon_writer_error(const quillon_writer* writer) { return writer == nullptr ? "no writer" : writer->error.c_str(); }

// Zero until Begin has made the cutter.
int quillon_writer_volume_count(const quillon_writer* writer) {
    return writer != nullptr && writer->cutter ? writer->cutter->VolumeCount() : 0;
}

// Like the volume count, this still answers after a failure, when the output may already have been
// taken back.
uint64_t quillon_writer_archive_size(const quillon_writer* writer) {
    return writer != nullptr && writer->cutter ? writer->cutter->BytesWritten() : 0;
}

}  // extern "C"
