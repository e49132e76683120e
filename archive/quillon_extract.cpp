// quillon_extract.cpp — quillon_extract: entries written below a destination through the library's
// output tree (platform/output_tree.h), with the overwrite policy of the flags and the caller's hooks.
#include <memory>

#include "archive/quillon_reader_state.h"
#include "archive/stored_name.h"
#include "platform/output_tree.h"
#include "quillon/names.h"

namespace {

// The tree's refusal as a status.
int StatusOfProblem(quillon::OutputProblem problem) {
    switch (problem) {
        case quillon::OutputProblem::NotContained:
        case quillon::OutputProblem::InTheWay: return QUILLON_FILE_IN_THE_WAY;
        case quillon::OutputProblem::NoSpace: return QUILLON_NO_SPACE;
        case quillon::OutputProblem::CannotWrite: return QUILLON_WRITE_ERROR;
        case quillon::OutputProblem::Stopped: return QUILLON_CANCELLED;
        default: return QUILLON_CANNOT_CREATE_FILE;
    }
}

// Where the entry goes below the destination, "/" between directories in UTF-8; empty when its
// name could leave the destination.
std::string RelativePathOf(const std::string& storedName, bool keepPath) {
    const char* part = keepPath ? quillon::ExtractedPart(storedName.c_str(), true) : ExtractedLastComponentOf(storedName.c_str());
    if (part == nullptr || *part == '\0') return std::string();
    std::string relative = quillon::Cp1252ToUtf8(part);
    for (char& c : relative)
        if (c == '\\') c = '/';
    return relative;
}

// Failures that belong to one entry: the stream is still at the next one and the destination
// takes more files.
bool FailsOnlyTheEntry(int status) {
    switch (status) {
        case QUILLON_FILE_IN_THE_WAY:
        case QUILLON_UNSAFE_NAME:
        case QUILLON_CHECKSUM_ERROR:
        case QUILLON_DIGEST_MISMATCH:
        case QUILLON_CANNOT_CREATE_FILE: return true;
        default: return false;
    }
}

// Gives every run to the entry's file and to its salvage; fails when the entry's file does (the
// salvage is kept only as far as it went).
class SalvagingSink final : public quillon::EntrySink {
public:
    SalvagingSink(quillon::EntrySink& file, quillon::EntrySink& salvage) : file_(file), salvage_(salvage) {}
    bool Write(const uint8_t* bytes, size_t count) override {
        if (!file_.Write(bytes, count)) return false;
        salvageFailed_ = salvageFailed_ || !salvage_.Write(bytes, count);
        return true;
    }

private:
    quillon::EntrySink& file_;
    quillon::EntrySink& salvage_;
    bool salvageFailed_ = false;
};

// Failures of the data itself, whose decoded bytes a salvage keeps.
bool IsDamage(int status) {
    switch (status) {
        case QUILLON_CHECKSUM_ERROR:
        case QUILLON_DIGEST_MISMATCH:
        case QUILLON_BAD_DATA:
        case QUILLON_ENDS_EARLY:
        case QUILLON_WRONG_VOLUME:
        case QUILLON_READ_ERROR: return true;
        default: return false;
    }
}

}  // namespace

// QUILLON_SALVAGE: a second temporary, for NAME.damaged, begun before the entry is decoded. False
// when there is none (a file has that name, or it cannot be made); the hook is told why.
bool quillon_reader::BeginSalvage(quillon::OutputTree& salvage, int32_t index, const std::string& relative,
                                  unsigned flags, bool* replace) {
    const std::string damaged = relative + ".damaged";
    quillon::OutputFailure failure;
    quillon::Occupant occupant = quillon::Occupant::Nothing;
    auto tell = [&](int status, const std::string& path, const std::string& reason) {
        if (extractHooks.salvaged != nullptr)
            extractHooks.salvaged(extractHooks.context, index, path.c_str(), status, reason.c_str());
        return false;
    };
    if (!salvage.Prepare(damaged, &occupant, &failure)) return tell(StatusOfProblem(failure.problem), failure.path, failure.reason);
    // An earlier salvage of the same name is replaced only when asked; a file of another kind never.
    if (occupant != quillon::Occupant::Nothing &&
        !(occupant == quillon::Occupant::File && (flags & QUILLON_OVERWRITE) != 0))
        return tell(QUILLON_FILE_IN_THE_WAY, salvage.Shown(damaged), "");
    *replace = occupant == quillon::Occupant::File;
    if (!salvage.Begin(&failure)) return tell(StatusOfProblem(failure.problem), failure.path, failure.reason);
    return true;
}

// Each entry of quillon_extract through the core's walk: Begin decides where its bytes go (a
// temporary of the output tree, with QUILLON_SALVAGE also one for NAME.damaged, or nowhere when the
// entry is not written but must still be decoded to keep the stream in step), End turns the
// decoding's status into the entry's outcome.
class quillon_reader::ExtractTarget final : public quillon::EntryTarget {
public:
    ExtractTarget(quillon_reader& reader, quillon::OutputTree& tree, quillon::OutputTree* salvage, unsigned flags)
        : reader_(reader), tree_(tree), salvage_(salvage), flags_(flags) {}

    quillon::EntrySink* Begin(int32_t index) override {
        const quillon::DirectoryRecord& record = reader_.session.Entry(index);
        refusal_ = QUILLON_OK;
        refusalWhy_ = quillon::OutputFailure();
        writing_ = salvaging_ = false;
        relative_ = RelativePathOf(record.name, (flags_ & QUILLON_JUNK_PATHS) == 0);
        if (relative_.empty()) {
            refusal_ = QUILLON_UNSAFE_NAME;
            refusalWhy_.path = reader_.names[size_t(index)];
            return nullptr;
        }
        quillon::OutputFailure failure;
        quillon::Occupant occupant = quillon::Occupant::Nothing;
        if (!tree_.Prepare(relative_, &occupant, &failure)) return Refuse(StatusOfProblem(failure.problem), failure);
        const bool replaceable = occupant == quillon::Occupant::File || occupant == quillon::Occupant::Link;
        policy_ = flags_ & (QUILLON_OVERWRITE | QUILLON_KEEP_EXISTING);
        if (occupant != quillon::Occupant::Nothing) {
            failure.path = tree_.Shown(relative_);
            failure.reason = "a file is in the way";
            const quillon_extract_hooks& hooks = reader_.extractHooks;
            if (replaceable && hooks.in_the_way != nullptr)
                policy_ = hooks.in_the_way(hooks.context, index, failure.path.c_str()) & (QUILLON_OVERWRITE | QUILLON_KEEP_EXISTING);
            if (replaceable && policy_ == QUILLON_KEEP_EXISTING) return nullptr;  // kept: decoded only
            if (!replaceable || policy_ != QUILLON_OVERWRITE) return Refuse(QUILLON_FILE_IN_THE_WAY, failure);
        }
        if (!tree_.Begin(&failure)) return Refuse(StatusOfProblem(failure.problem), failure);
        writing_ = true;
        if (salvage_ != nullptr) salvaging_ = reader_.BeginSalvage(*salvage_, index, relative_, flags_, &salvageReplace_);
        if (!salvaging_) return &tree_.Sink();
        both_.reset(new SalvagingSink(tree_.Sink(), salvage_->Sink()));
        return both_.get();
    }

    ArchiveStatus End(int32_t index, ArchiveStatus decoded) override {
        const int status = Outcome(index, decoded);
        if (reader_.extractHooks.done != nullptr) reader_.extractHooks.done(reader_.extractHooks.context, index, status);
        if (status != QUILLON_OK && firstStatus == QUILLON_OK) {
            firstStatus = status;
            firstFailure = reader_.Kept();
        }
        return status;
    }

    bool GoesOnPast(int32_t, ArchiveStatus outcome) override {
        return (flags_ & QUILLON_GO_ON) != 0 && FailsOnlyTheEntry(outcome) && !reader_.destinationFull;
    }

    int firstStatus = QUILLON_OK;
    quillon_reader::FailureRecord firstFailure;

private:
    quillon::EntrySink* Refuse(int status, const quillon::OutputFailure& why) {
        refusal_ = status;
        refusalWhy_ = why;
        return nullptr;
    }

    int Outcome(int32_t index, ArchiveStatus decoded) {
        if (!writing_) {
            // Not written: the decoding's failure comes first, else the refusal.
            if (decoded != ARC_OK || refusal_ == QUILLON_OK) return reader_.Finish(decoded);
            reader_.destinationFull = reader_.destinationFull || refusalWhy_.stopsAll;
            return reader_.Own(refusal_, index, refusalWhy_.path, refusalWhy_.reason, refusalWhy_.systemError);
        }
        const quillon::DirectoryRecord& record = reader_.session.Entry(index);
        quillon::OutputFailure failure;
        if (decoded != ARC_OK) {
            const bool sinkFailed = tree_.SinkFailed(&failure);
            tree_.Abandon();
            if (sinkFailed) {
                if (salvaging_) salvage_->Abandon();
                return TreeFailure(index, failure);
            }
            const int status = reader_.Finish(decoded);
            if (salvaging_ && IsDamage(status)) KeepSalvage(index, record);
            else if (salvaging_) salvage_->Abandon();
            return status;
        }
        if (salvaging_) salvage_->Abandon();
        if (!tree_.Commit(record.dosDate, record.dosTime, policy_ == QUILLON_OVERWRITE, &failure)) {
            tree_.Abandon();
            return TreeFailure(index, failure);
        }
        return reader_.Finish(ARC_OK);
    }

    void KeepSalvage(int32_t index, const quillon::DirectoryRecord& record) {
        quillon::OutputFailure kept;
        const std::string damaged = relative_ + ".damaged";
        const bool written = !salvage_->SinkFailed(&kept) && salvage_->Commit(record.dosDate, record.dosTime, salvageReplace_, &kept);
        if (!written) salvage_->Abandon();
        const quillon_extract_hooks& hooks = reader_.extractHooks;
        if (hooks.salvaged != nullptr)
            hooks.salvaged(hooks.context, index, (written ? salvage_->Shown(damaged) : kept.path).c_str(),
                           written ? QUILLON_OK : StatusOfProblem(kept.problem), written ? "" : kept.reason.c_str());
    }

    int TreeFailure(int32_t index, const quillon::OutputFailure& failure) {
        reader_.destinationFull = reader_.destinationFull || failure.stopsAll;
        return reader_.Own(StatusOfProblem(failure.problem), index, failure.path, failure.reason, failure.systemError);
    }

    quillon_reader& reader_;
    quillon::OutputTree& tree_;
    quillon::OutputTree* salvage_;
    unsigned flags_;
    unsigned policy_ = 0;
    std::string relative_;
    bool writing_ = false;
    bool salvaging_ = false;
    bool salvageReplace_ = false;
    std::unique_ptr<SalvagingSink> both_;
    int refusal_ = QUILLON_OK;
    quillon::OutputFailure refusalWhy_;
};

extern "C" int quillon_extract(quillon_reader* reader, int32_t index, const char* destination, unsigned flags) {
    BusyReader busy(reader);
    if (!busy.Entered()) return QUILLON_INVALID_ARGUMENT;
    const unsigned known = QUILLON_JUNK_PATHS | QUILLON_OVERWRITE | QUILLON_KEEP_EXISTING | QUILLON_GO_ON | QUILLON_SALVAGE;
    if (destination == nullptr || (flags & ~known) != 0 ||
        (flags & (QUILLON_OVERWRITE | QUILLON_KEEP_EXISTING)) == (QUILLON_OVERWRITE | QUILLON_KEEP_EXISTING))
        return reader->Own(QUILLON_INVALID_ARGUMENT, -1);
    quillon::ArchiveSession& session = reader->session;
    const bool all = index == -1;
    // An index that cannot be decoded gets the session's own answer (passed, out of range, closed).
    if (!session.IsOpen() || (!all && (index < session.NextEntry() || index >= session.EntryCount())))
        return reader->Finish(session.Decode(index, nullptr));
    quillon::OutputTree tree;
    quillon::OutputFailure failure;
    if (!tree.Open(*destination != '\0' ? destination : ".", &failure))
        return reader->Own(StatusOfProblem(failure.problem), -1, failure.path, failure.reason, failure.systemError);
    quillon::OutputTree salvage;
    const bool salvaging = (flags & QUILLON_SALVAGE) != 0;
    if (salvaging && !salvage.Open(*destination != '\0' ? destination : ".", &failure))
        return reader->Own(StatusOfProblem(failure.problem), -1, failure.path, failure.reason, failure.systemError);
    reader->destinationFull = false;
    // A salvage keeps all but the last 16 KiB decoded from real input only with the decoder's
    // salvage setting, on for the call.
    struct SalvageForTheCall {
        quillon::ArchiveSession& session;
        const bool before;
        ~SalvageForTheCall() { session.SetSalvage(before); }
    } restore{session, session.Salvaging()};
    if (salvaging) session.SetSalvage(true);
    const int32_t first = all ? session.NextEntry() : index;
    const int32_t last = all ? session.EntryCount() - 1 : index;
    if (first > last) return reader->Finish(ARC_OK);
    // QUILLON_GO_ON only goes on where every entry not yet passed was asked for.
    quillon_reader::ExtractTarget target(*reader, tree, salvaging ? &salvage : nullptr, all ? flags : flags & ~QUILLON_GO_ON);
    const ArchiveStatus walked = session.Walk(first, last, target);
    if (target.firstStatus != QUILLON_OK) return reader->Restore(target.firstFailure);
    // A failure before any entry was tried: the sticky one of an earlier call.
    return reader->Finish(walked);
}
