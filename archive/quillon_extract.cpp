// quillon_extract.cpp — quillon_extract: entries written below a destination through the library's
// output tree (platform/output_tree.h), with the overwrite policy of the flags and the caller's hooks.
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

}  // namespace

// Each entry of quillon_extract through the core's walk: Begin decides where its bytes go (a
// temporary of the output tree, or nowhere when the entry is not written but must still be decoded
// to keep the stream in step), End turns the decoding's status into the entry's outcome.
class quillon_reader::ExtractTarget final : public quillon::EntryTarget {
public:
    ExtractTarget(quillon_reader& reader, quillon::OutputTree& tree, unsigned flags)
        : reader_(reader), tree_(tree), flags_(flags) {}

    quillon::EntrySink* Begin(int32_t index) override {
        const quillon::DirectoryRecord& record = reader_.session.Entry(index);
        refusal_ = QUILLON_OK;
        refusalWhy_ = quillon::OutputFailure();
        writing_ = false;
        const std::string relative = RelativePathOf(record.name, (flags_ & QUILLON_JUNK_PATHS) == 0);
        if (relative.empty()) {
            refusal_ = QUILLON_UNSAFE_NAME;
            refusalWhy_.path = reader_.names[size_t(index)];
            return nullptr;
        }
        quillon::OutputFailure failure;
        quillon::Occupant occupant = quillon::Occupant::Nothing;
        if (!tree_.Prepare(relative, &occupant, &failure)) return Refuse(StatusOfProblem(failure.problem), failure);
        const bool replaceable = occupant == quillon::Occupant::File || occupant == quillon::Occupant::Link;
        policy_ = flags_ & (QUILLON_OVERWRITE | QUILLON_KEEP_EXISTING);
        if (occupant != quillon::Occupant::Nothing) {
            failure.path = tree_.Shown(relative);
            failure.reason = "a file is in the way";
            const quillon_extract_hooks& hooks = reader_.extractHooks;
            if (replaceable && hooks.in_the_way != nullptr)
                policy_ = hooks.in_the_way(hooks.context, index, failure.path.c_str()) & (QUILLON_OVERWRITE | QUILLON_KEEP_EXISTING);
            if (replaceable && policy_ == QUILLON_KEEP_EXISTING) return nullptr;  // kept: decoded only
            if (!replaceable || policy_ != QUILLON_OVERWRITE) return Refuse(QUILLON_FILE_IN_THE_WAY, failure);
        }
        if (!tree_.Begin(&failure)) return Refuse(StatusOfProblem(failure.problem), failure);
        writing_ = true;
        return &tree_.Sink();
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
        return (flags_ & QUILLON_GO_ON) != 0 && FailsOnlyTheEntry(outcome);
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
            return reader_.Own(refusal_, index, refusalWhy_.path, refusalWhy_.reason, refusalWhy_.systemError);
        }
        quillon::OutputFailure failure;
        if (decoded != ARC_OK) {
            const bool sinkFailed = tree_.SinkFailed(&failure);
            tree_.Abandon();
            if (sinkFailed) return TreeFailure(index, failure);
            return reader_.Finish(decoded);
        }
        const quillon::DirectoryRecord& record = reader_.session.Entry(index);
        if (!tree_.Commit(record.dosDate, record.dosTime, policy_ == QUILLON_OVERWRITE, &failure)) {
            tree_.Abandon();
            return TreeFailure(index, failure);
        }
        return reader_.Finish(ARC_OK);
    }

    int TreeFailure(int32_t index, const quillon::OutputFailure& failure) {
        return reader_.Own(StatusOfProblem(failure.problem), index, failure.path, failure.reason, failure.systemError);
    }

    quillon_reader& reader_;
    quillon::OutputTree& tree_;
    unsigned flags_;
    unsigned policy_ = 0;
    bool writing_ = false;
    int refusal_ = QUILLON_OK;
    quillon::OutputFailure refusalWhy_;
};

extern "C" int quillon_extract(quillon_reader* reader, int32_t index, const char* destination, unsigned flags) {
    BusyReader busy(reader);
    if (!busy.Entered()) return QUILLON_INVALID_ARGUMENT;
    const unsigned known = QUILLON_JUNK_PATHS | QUILLON_OVERWRITE | QUILLON_KEEP_EXISTING | QUILLON_GO_ON;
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
    const int32_t first = all ? session.NextEntry() : index;
    const int32_t last = all ? session.EntryCount() - 1 : index;
    if (first > last) return reader->Finish(ARC_OK);
    // QUILLON_GO_ON only goes on where every entry not yet passed was asked for.
    quillon_reader::ExtractTarget target(*reader, tree, all ? flags : flags & ~QUILLON_GO_ON);
    const ArchiveStatus walked = session.Walk(first, last, target);
    if (target.firstStatus != QUILLON_OK) return reader->Restore(target.firstFailure);
    // A failure before any entry was tried: the sticky one of an earlier call.
    return reader->Finish(walked);
}
