// archive_session.cpp — an opening on a context of its own: header, directory, entries in order.
#include "archive/archive_session.h"

#include <cstdint>
#include <new>

#include "archive/checking_sink.h"
#include "format/directory_bytes.h"
#include "archive/utf8_volumes.h"
#include "format/verdicts.h"
#include "decoder/window_decoder.h"
#include "platform/utf8_file.h"
#include "quillon_status.h"

namespace quillon {

// Stands between the stream and the source of its volumes. Calls go on to inner or to a volume an
// answer supplied, and what passes by is noted for later: the first bytes and fate of volume 1 for
// VerdictOf, the system's reason for a failed open for Record, and the paths that opened. One
// object serves every opening of a session, so Open must Reset it first.
class ArchiveSession::FirstBytes final : public VolumeFiles {
public:
    VolumeFiles* inner = nullptr;
    uint8_t start[2] = {};
    size_t count = 0;
    bool firstOpened = false;
    bool firstRefused = false;  // there, but no regular file
    bool callerVolumes = false;
    uint32_t openError = 0;  // why the last Open failed, as the system said
    std::string openErrorText;
    std::vector<std::string>* opened = nullptr;  // the path of each volume that opened
    std::unique_ptr<VolumeFiles> own;            // an answer's volume, waiting for its Open or being read

    // After the stream was closed: the volumes of the last opening may be gone already.
    void Reset(VolumeFiles* files, bool caller, std::vector<std::string>* paths) {
        current_ = nullptr;
        inner = files;
        callerVolumes = caller;
        opened = paths;
        count = 0;
        firstOpened = firstRefused = false;
        openError = 0;
        openErrorText.clear();
        // A volume answered but never opened would otherwise be taken for the first volume of the
        // next opening.
        own.reset();
    }
    bool Open(const char* path, int32_t number) override {
        reading_ = number == 1;
        // An answer's volume goes before inner whatever the path says, since the stream asks again
        // with a path that belongs to inner.
        current_ = own ? own.get() : inner;
        const bool fromAnswer = current_ != inner;
        const bool isOpen = current_->Open(path, number);
        if (number == 1) {
            // Once volume 1 has opened this stays true for the whole opening, while firstRefused
            // tells of the latest attempt only.
            firstOpened = firstOpened || isOpen;
            firstRefused = !isOpen && inner->RefusedKind();
        }
        if (isOpen) {
            // Volumes without a path of their own still add an empty text, so the list has one
            // element for each successful open.
            opened->push_back(callerVolumes || fromAnswer ? std::string() : std::string(path));
        } else {
            // The reason has to be fetched before current_ is cleared and the answer's volume is
            // destroyed, as either may be its source.
            openError = current_->OpenError(&openErrorText);
            current_ = nullptr;                // nothing to close
            if (fromAnswer) own.reset();  // asked again; a new answer replaces it
        }
        return isOpen;
    }
    int32_t Read(uint8_t* buffer, int32_t size) override {
        const int32_t got = current_->Read(buffer, size);
        // The bytes may come in pieces: a Read of 1 byte fills start[0] and the next Read fills
        // start[1]. Later volumes add nothing, because reading_ is set for volume 1 alone.
        for (int32_t i = 0; reading_ && i < got && count < sizeof start; ++i) start[count++] = buffer[i];
        return got;
    }
    void Close() override {
        if (current_ != nullptr) current_->Close();
        // An answer's volume serves one opening and is destroyed with its Close, after which the
        // next Open goes back to inner.
        if (current_ != nullptr && current_ == own.get()) own.reset();
        current_ = nullptr;
    }

private:
    VolumeFiles* current_ = nullptr;
    bool reading_ = false;
};

ArchiveSession::ArchiveSession() : ownContext_(new ReaderContext), context_(ownContext_.get()), firstBytes_(new FirstBytes) {
    InstallHooks();
}

// Takes over the hooks of a context it does not own. The given hooks are called from this
// session's own and are put back by the destructor, so the context must outlive the session.
ArchiveSession::ArchiveSession(ReaderContext& context, const DecoderHooks& forward)
    : context_(&context), forward_(forward), forwarding_(true), firstBytes_(new FirstBytes) {
    InstallHooks();
}

void ArchiveSession::InstallHooks() {
    // The context keeps a bare pointer to this object and hands it to the static functions below,
    // which is how they find their session.
    context_->decoder.hooks.owner = this;
    context_->decoder.hooks.error = OnError;
    context_->decoder.hooks.status = OnStatus;
    context_->decoder.hooks.progress = OnProgress;
}

ArchiveSession::~ArchiveSession() {
    // Closing comes before the hooks are put back, so that anything the stream tells while closing
    // still passes through this session.
    Close();
    if (forwarding_) context_->decoder.hooks = forward_;
}

int32_t ArchiveSession::OnError(void* owner, int32_t code, void* data) {
    auto* self = static_cast<ArchiveSession*>(owner);
    if (code == ARC_QUERY_RETRY_VOLUME) {
        // The owner of forwarded notifications answers; folders and the question come first.
        const int32_t answer = self->AnswerVolumeQuestion(static_cast<const char**>(data));
        return answer != 0 || !self->forwarding_ ? answer : self->forward_.Error(code, data);
    }
    // The path that would not open comes with the notification; other codes are put down to the
    // volume the stream is at.
    const char* path = code == ARC_CANNOT_OPEN_VOLUME && data != nullptr ? *static_cast<const char**>(data)
                                                                          : self->context_->stream.CurrentPath();
    // Recorded before it is forwarded, so the failure is already in place when the outer owner
    // hears of it.
    self->Record(code, path);
    return self->forwarding_ ? self->forward_.Error(code, data) : 0;
}

void ArchiveSession::OnStatus(void* owner, int32_t kind, const char* name) {
    auto* self = static_cast<ArchiveSession*>(owner);
    if (kind == NOTIFY_VOLUME_OPEN) ++self->volumesOpened_;
    if (self->forwarding_) self->forward_.Status(kind, name);
}

int32_t ArchiveSession::OnProgress(void* owner, int32_t done, int32_t total) {
    auto* self = static_cast<ArchiveSession*>(owner);
    // The outer owner is asked first, and its 0 stops the decoding without progress_ being called.
    if (self->forwarding_ && self->forward_.Progress(done, total) == 0) return 0;
    if (!self->progress_ || self->decoding_ < 0) return 1;
    const int32_t entry = self->decoding_;
    // Progress counts over the whole directory. With sizes 100, 50 and 200, bytesBefore_ is 0,
    // 100, 150, 350, so 20 bytes into entry 2 is told as 170 of 350.
    return self->progress_(self->bytesBefore_[size_t(entry)] + uint64_t(uint32_t(done)), self->totalBytes_, entry) ? 1 : 0;
}

namespace {

std::string Below(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

}  // namespace

// Returns 1 to have the stream try again, with *path replaced where another place is to be tried,
// and 0 when nothing is left to offer. It is called anew after each failed try, so its position is
// kept in members: with two folders and the first volume's, calls one to three can offer a place
// each and the fourth reaches question_.
int32_t ArchiveSession::AnswerVolumeQuestion(const char** path) {
    // The first volume is the one the caller named: nobody is asked for it.
    const int32_t number = context_->stream.CurrentVolumeNumber();
    if (number <= 1 || path == nullptr || *path == nullptr) return 0;
    const std::string tried = *path;
    // Another volume starts again at the first folder, even if the one before was found in the
    // last.
    if (number != askedVolume_) {
        askedVolume_ = number;
        foldersTried_ = 0;
    }
    // The folders, then the first volume's: the stream names each volume after the one before,
    // wherever that one was found.
    const size_t places = callerVolumes_ ? 0 : folders_.size() + (rules_.lookBesideFirstVolume ? 1 : 0);
    while (foldersTried_ < places) {
        const size_t at = foldersTried_++;
        const std::string candidate =
            at < folders_.size() ? Below(folders_[at], FileNameOf(tried)) : FolderOf(firstPath_) + FileNameOf(tried);
        // This very path has just failed, so offering it again would only waste a try.
        if (candidate == tried) continue;
        // The text is held in a member because the stream uses *path after this function has
        // returned.
        answeredPath_ = candidate;
        *path = answeredPath_.c_str();
        return 1;
    }
    if (!question_) return 0;
    VolumeAnswer answer = question_(number, tried);
    switch (answer.kind) {
        case VolumeAnswer::Kind::GiveUp: return 0;
        case VolumeAnswer::Kind::TryAgain: return 1;
        case VolumeAnswer::Kind::OtherPath:
            if (answer.path.empty()) return 1;
            answeredPath_ = answer.path;
            *path = answeredPath_.c_str();
            return 1;
        case VolumeAnswer::Kind::OwnVolume:
            if (!answer.own) return 1;
            // The path stays as it was: the next Open of firstBytes_ finds this volume and uses it
            // in place of inner.
            firstBytes_->own = std::move(answer.own);
            return 1;
    }
    return 0;
}

// Keeps the first failure of a call. The hook usually records the cause as it happens, and the
// status returned afterwards by Fail or EndDecoding then changes nothing.
void ArchiveSession::Record(ArchiveStatus code, const char* volumePath) {
    if (failure_.status != ARC_OK || code == ARC_OK) return;
    failure_.status = code;
    failure_.entry = decoding_;
    failure_.volume = context_->stream.CurrentVolumeNumber();
    failure_.volumePath = failure_.volume > 0 && !callerVolumes_ && volumePath != nullptr ? volumePath : "";
    if (code == ARC_CANNOT_OPEN_VOLUME) {
        failure_.systemError = firstBytes_->openError;
        failure_.systemReason = firstBytes_->openErrorText;
    }
}

ArchiveStatus ArchiveSession::Fail(ArchiveStatus code) {
    Record(code, context_->stream.CurrentPath());
    return code;
}

ArchiveStatus ArchiveSession::OpenUtf8(const char* path) {
    // Kept between openings, and Open knows it by its address, so its volumes are not counted as
    // the caller's and keep their paths.
    if (!ownVolumes_) ownVolumes_.reset(new Utf8Volumes);
    callerVolumes_ = false;
    // A UTF-8 path is stepped byte by byte; its later volumes are files as much as the first.
    const ArchiveStatus status = Open(path, ownVolumes_.get(), NextByte);
    callerVolumes_ = false;
    return status;
}

ArchiveStatus ArchiveSession::Open(const char* path, VolumeFiles* files, CharStep step) {
    // Must come before firstBytes_ is reset, since the stream closes its current volume through
    // it.
    Close();
    failure_ = SessionFailure();
    directory_.clear();
    next_ = 0;
    decoding_ = -1;
    volumesOpened_ = 0;
    volumePaths_.clear();
    directoryBytes_ = totalBytes_ = 0;
    bytesBefore_.clear();
    askedVolume_ = 0;
    sticky_ = ARC_OK;
    windowStatus_ = ARC_OK;
    stage_ = OpenStage::Stream;
    // Holds until the opening has succeeded, so that each early return leaves VerdictOf judging a
    // failed opening.
    failedOpening_ = true;
    callerVolumes_ = files != nullptr && files != ownVolumes_.get();
    firstBytes_->Reset(files != nullptr ? files : &pathVolumes_, callerVolumes_, &volumePaths_);
    firstPath_ = path != nullptr ? path : "";
    if (path == nullptr) return Fail(ARC_NO_ARCHIVE_NAME);
    // Set before the stream opens, so that Close also releases what a failed opening leaves
    // behind.
    open_ = true;
    context_->stream.SetMaxPathLength(rules_.maxPathLength);
    context_->stream.Open(path, firstBytes_.get(), step);
    ArchiveStatus status = context_->stream.Status();
    if (status != ARC_OK) {
        Fail(status);
        // The recorded cause is kept rather than status, as a notification may have recorded an
        // earlier one. Later decoding calls then return it from BeginDecoding.
        return sticky_ = failure_.status;
    }
    stage_ = OpenStage::Header;
    uint8_t headerBytes[kArchiveHeaderSize];
    context_->decoder.bits.ReadBytes(headerBytes, kArchiveHeaderSize);
    header_ = ParseArchiveHeader(headerBytes);
    // A stream that ends inside the header is told by the stream itself, unless only what the
    // header says decides.
    const bool byHeader = rules_.openOnWhatTheHeaderSays;
    status = byHeader ? ARC_OK : context_->stream.Status();
    if (status == ARC_OK && !HasArchiveMagic(header_)) status = ARC_BAD_DATA;
    if (status == ARC_OK) stage_ = OpenStage::Version;
    if (status == ARC_OK && !IsAcceptedVersion(header_.version1, header_.version2)) status = ARC_BAD_VERSION;
    if (status == ARC_OK) {
        stage_ = OpenStage::Directory;
        status = ReadDirectory();
        // Under this rule a directory cut short does not fail the opening; only records that could
        // not be held in memory do.
        if (byHeader && status != ARC_NO_MEMORY) status = ARC_OK;
    }
    if (status == ARC_OK) {
        stage_ = OpenStage::Window;
        WindowDecoder::Init(context_->decoder, header_.windowBits);
        status = WindowDecoder::Status(context_->decoder);
        if (byHeader) {
            windowStatus_ = status;
            status = ARC_OK;
        }
    }
    if (status == ARC_OK) stage_ = OpenStage::Done;
    if (status != ARC_OK) {
        Fail(status);
        sticky_ = failure_.status;
    }
    failedOpening_ = status != ARC_OK;
    return status;
}

ArchiveStatus ArchiveSession::ReadDirectory() {
    BitRegister& bits = context_->decoder.bits;
    try {
        directory_.resize(header_.entryCount);
    } catch (const std::bad_alloc&) {
        return ARC_NO_MEMORY;
    }
    for (DirectoryRecord& record : directory_) {
        for (std::string* text : {&record.name, &record.extra}) {
            uint8_t b = 0;
            bits.ReadBytes(&b, 1);
            int32_t n = b;
            if (b >= 0x80) {
                uint8_t c = 0;
                bits.ReadBytes(&c, 1);
                // A first byte below 0x80 is the length itself. Otherwise its low seven bits are
                // the high part: 0x81 0x05 gives 256 + 5 = 261, and the longest text is 32767
                // bytes.
                n = ((b & 0x7F) << 8) + c;
            }
            try {
                text->resize(size_t(n));
            } catch (const std::bad_alloc&) {
                return ARC_NO_MEMORY;
            }
            if (n > 0) bits.ReadBytes(&(*text)[0], n);
        }
        uint8_t fields[8];
        bits.ReadBytes(fields, sizeof fields);
        // Lowest byte first: 0x10 0x27 0x00 0x00 gives 10000. The bytes are widened to unsigned so
        // that shifting the last by 24 cannot run into a sign bit.
        record.size = static_cast<int32_t>(uint32_t(fields[0]) | uint32_t(fields[1]) << 8 | uint32_t(fields[2]) << 16 |
                                           uint32_t(fields[3]) << 24);
        record.dosTime = static_cast<uint16_t>(fields[4] | fields[5] << 8);
        record.dosDate = static_cast<uint16_t>(fields[6] | fields[7] << 8);
        directoryBytes_ += DirectoryRecordBytes(record.name.size(), record.extra.size());
        // Past the end of the stream every byte reads 0: no use reading on in a directory the
        // stream has failed.
        if (context_->stream.Status() != ARC_OK) return context_->stream.Status();
    }
    try {
        bytesBefore_.reserve(directory_.size() + 1);
    } catch (const std::bad_alloc&) {
        return ARC_NO_MEMORY;
    }
    for (const DirectoryRecord& record : directory_) {
        bytesBefore_.push_back(totalBytes_);
        // Added as unsigned, so a size with its top bit set raises the total instead of lowering
        // it.
        totalBytes_ += uint32_t(record.size);
    }
    bytesBefore_.push_back(totalBytes_);
    return ARC_OK;
}

// Clears the last call's failure before anything is recorded, then brings back a sticky one, so
// that a stream left inside an entry is not decoded from again.
ArchiveStatus ArchiveSession::BeginDecoding() {
    failure_ = SessionFailure();
    failedOpening_ = false;
    if (!open_) return Fail(ARC_BAD_INDEX);
    if (sticky_ != ARC_OK) return Fail(sticky_);
    return ARC_OK;
}

// Judges by the recorded failure, so it has to be asked after Record and before failure_ is
// cleared.
bool ArchiveSession::InStep() const {
    const ArchiveStatus cause = failure_.status;
    return (cause == ARC_CHECKSUM_ERROR || cause == QUILLON_DIGEST_MISMATCH) && context_->stream.Status() == ARC_OK;
}

// The stream cannot jump, so each entry before index is decoded with no sink. next_ moves on even
// past an entry that fails.
ArchiveStatus ArchiveSession::PassOverTo(int32_t index) {
    ArchiveStatus status = ARC_OK;
    while (status == ARC_OK && next_ < index) {
        const DirectoryRecord& record = directory_[size_t(next_)];
        decoding_ = next_;
        status = WindowDecoder::DecodeEntry(context_->decoder, nullptr, record.size, NOTIFY_SKIPPING, record.name.c_str());
        ++next_;
        // An entry passed over whose only fault is its checksum leaves the stream at the next
        // one: no failure of the entry asked for.
        if (status == ARC_CHECKSUM_ERROR && !rules_.passOverStopsAtChecksum && context_->stream.Status() == ARC_OK) {
            status = ARC_OK;
            failure_ = SessionFailure();
        }
    }
    decoding_ = -1;
    return status;
}

// Decodes the entry at next_, so the caller must have checked the range and passed over the
// earlier ones.
ArchiveStatus ArchiveSession::DecodeNext(EntrySink* sink, bool checkDigest) {
    const DirectoryRecord& record = directory_[size_t(next_)];
    decoding_ = next_;
    static const std::string kNoExtra;
    CheckingSink checked(checkDigest ? record.extra : kNoExtra, sink);
    ArchiveStatus status =
        WindowDecoder::DecodeEntry(context_->decoder, &checked, record.size, NOTIFY_EXTRACTING, record.name.c_str());
    // The digest is looked at only when decoding succeeded, so an entry that fails its checksum is
    // reported for that alone.
    if (status == ARC_OK && !checked.DigestMatches()) {
        status = QUILLON_DIGEST_MISMATCH;
        // Told as the checksum's failure is, while the entry is the one being decoded.
        OnError(this, status, nullptr);
    }
    ++next_;
    return status;  // decoding_ stays until EndDecoding has recorded the failure
}

void ArchiveSession::EndDecoding(ArchiveStatus status) {
    if (status != ARC_OK) {
        Record(status, context_->stream.CurrentPath());
        // A checksum or digest that fails leaves the stream at the next entry; anything else, and a
        // checksum that failed on the zeros of a stream that had already failed, leaves it inside
        // this one, where nothing that follows can be trusted.
        if (!InStep() && rules_.stickyFailures) sticky_ = failure_.status;
    }
    decoding_ = -1;
}

ArchiveStatus ArchiveSession::Decode(int32_t index, EntrySink* sink) {
    ArchiveStatus status = BeginDecoding();
    if (status != ARC_OK) return status;
    // Entries go forward only. With 5 entries and next_ at 3, index 2 is ARC_BAD_INDEX, 5 is
    // ARC_NO_MORE_ENTRIES and 6 is ARC_BAD_INDEX again.
    if (index < next_ || index >= EntryCount()) return Fail(index == EntryCount() ? ARC_NO_MORE_ENTRIES : ARC_BAD_INDEX);
    status = PassOverTo(index);
    if (status == ARC_OK) status = DecodeNext(sink);
    EndDecoding(status);
    return status;
}

ArchiveStatus ArchiveSession::Walk(int32_t first, int32_t last, EntryTarget& target) {
    ArchiveStatus status = BeginDecoding();
    if (status != ARC_OK) return status;
    if (first < next_ || last >= EntryCount() || first > last)
        return Fail(first == EntryCount() ? ARC_NO_MORE_ENTRIES : ARC_BAD_INDEX);
    status = PassOverTo(first);
    // The target has not been told of any entry yet, so it gets no End for this failure.
    if (status != ARC_OK) {
        EndDecoding(status);
        return status;
    }
    for (int32_t index = first; index <= last; ++index) {
        // A null sink does not skip the entry: it is decoded all the same and End follows, which
        // keeps the stream in step.
        EntrySink* sink = target.Begin(index);
        const ArchiveStatus decoded = DecodeNext(sink, target.ChecksDigest());
        // Comes before target.End, so that the failure and any sticky status are settled when the
        // target gives its outcome.
        EndDecoding(decoded);
        const ArchiveStatus outcome = target.End(index, decoded);
        if (outcome == ARC_OK) continue;
        // The target may fail an entry that decoded well, for instance when its file cannot be
        // created; the stream is then at the next entry and the walk may go on.
        const bool inStep = decoded == ARC_OK || InStep();
        if (!inStep || !target.GoesOnPast(index, outcome) || sticky_ != ARC_OK) return outcome;
        // Record keeps only the first failure, so this one is cleared to let a later entry's be
        // recorded.
        failure_ = SessionFailure();
    }
    return ARC_OK;
}

int ArchiveSession::VerdictOf(ArchiveStatus returned) const {
    if (returned == ARC_OK) return QUILLON_OK;
    const ArchiveStatus cause = failure_.status != ARC_OK ? failure_.status : returned;
    if (failedOpening_) {
        if (firstBytes_->firstRefused) return QUILLON_NOT_AN_ARCHIVE;
        // Having read the start of volume 1, the verdict can say first what kind of file it is.
        // Running out of memory tells nothing about the file and goes to the general verdict.
        if (firstBytes_->firstOpened && cause != ARC_NO_MEMORY) {
            const int start = FirstVolumeVerdict(firstBytes_->start, firstBytes_->count, callerVolumes_ ? nullptr : firstPath_.c_str());
            if (start != QUILLON_OK) return start;
        }
    }
    ReadFailure failure;
    failure.status = cause;
    failure.volume = failure_.volume;
    failure.shortVolume = context_->stream.FailedOnShortVolume();
    failure.wrongVolume = context_->stream.FailedOnWrongVolume();
    return FailureVerdict(failure);
}

// Differs from Close only in how the stream lets go. Both clear open_, so whichever comes second
// does nothing.
void ArchiveSession::Abandon() {
    if (!open_) return;
    context_->stream.Abandon();
    WindowDecoder::Free(context_->decoder);
    open_ = false;
}

void ArchiveSession::Close() {
    if (!open_) return;
    context_->stream.Close();
    WindowDecoder::Free(context_->decoder);
    open_ = false;
}

}  // namespace quillon
