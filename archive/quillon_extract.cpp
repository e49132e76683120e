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

// One entry; QUILLON_OK also for an entry left alone under QUILLON_KEEP_EXISTING.
int quillon_reader::ExtractOne(quillon::OutputTree& tree, quillon::OutputTree* salvage, int32_t index, unsigned flags) {
    const quillon::DirectoryRecord& record = session.Entry(index);
    const std::string relative = RelativePathOf(record.name, (flags & QUILLON_JUNK_PATHS) == 0);
    // An entry that is not written is still decoded, so that the stream stays at the next one.
    auto passOver = [&](int status, const quillon::OutputFailure* why) {
        const ArchiveStatus decoded = session.Decode(index, nullptr);
        if (decoded != ARC_OK) return Finish(decoded);
        if (status == QUILLON_OK) return Finish(ARC_OK);
        if (why == nullptr) return Own(status, index, names[size_t(index)]);
        destinationFull = destinationFull || why->stopsAll;
        return Own(status, index, why->path, why->reason, why->systemError);
    };
    auto treeFailure = [&](const quillon::OutputFailure& failure) {
        destinationFull = destinationFull || failure.stopsAll;
        return Own(StatusOfProblem(failure.problem), index, failure.path, failure.reason, failure.systemError);
    };
    if (relative.empty()) return passOver(QUILLON_UNSAFE_NAME, nullptr);
    quillon::OutputFailure failure;
    quillon::Occupant occupant = quillon::Occupant::Nothing;
    if (!tree.Prepare(relative, &occupant, &failure)) return passOver(StatusOfProblem(failure.problem), &failure);
    const bool replaceable = occupant == quillon::Occupant::File || occupant == quillon::Occupant::Link;
    unsigned policy = flags & (QUILLON_OVERWRITE | QUILLON_KEEP_EXISTING);
    if (occupant != quillon::Occupant::Nothing) {
        failure.path = tree.Shown(relative);
        failure.reason = "a file is in the way";
        if (replaceable && extractHooks.in_the_way != nullptr)
            policy = extractHooks.in_the_way(extractHooks.context, index, failure.path.c_str()) &
                     (QUILLON_OVERWRITE | QUILLON_KEEP_EXISTING);
        if (replaceable && policy == QUILLON_KEEP_EXISTING) return passOver(QUILLON_OK, nullptr);
        if (!replaceable || policy != QUILLON_OVERWRITE) return passOver(QUILLON_FILE_IN_THE_WAY, &failure);
    }
    if (!tree.Begin(&failure)) return passOver(StatusOfProblem(failure.problem), &failure);
    bool salvaging = false, salvageReplace = false;
    if (salvage != nullptr) salvaging = BeginSalvage(*salvage, index, relative, flags, &salvageReplace);
    SalvagingSink both(tree.Sink(), salvaging ? salvage->Sink() : tree.Sink());
    const ArchiveStatus decoded = session.Decode(index, salvaging ? static_cast<quillon::EntrySink*>(&both) : &tree.Sink());
    if (decoded != ARC_OK) {
        const bool sinkFailed = tree.SinkFailed(&failure);
        tree.Abandon();
        if (sinkFailed) {
            if (salvaging) salvage->Abandon();
            return treeFailure(failure);
        }
        const int status = Finish(decoded);
        if (salvaging && IsDamage(status)) {
            quillon::OutputFailure kept;
            const std::string damaged = relative + ".damaged";
            const bool written = !salvage->SinkFailed(&kept) && salvage->Commit(record.dosDate, record.dosTime, salvageReplace, &kept);
            if (!written) salvage->Abandon();
            if (extractHooks.salvaged != nullptr)
                extractHooks.salvaged(extractHooks.context, index, (written ? salvage->Shown(damaged) : kept.path).c_str(),
                                      written ? QUILLON_OK : StatusOfProblem(kept.problem), written ? "" : kept.reason.c_str());
            return status;
        }
        if (salvaging) salvage->Abandon();
        return status;
    }
    if (salvaging) salvage->Abandon();
    if (!tree.Commit(record.dosDate, record.dosTime, policy == QUILLON_OVERWRITE, &failure)) {
        tree.Abandon();
        return treeFailure(failure);
    }
    return Finish(ARC_OK);
}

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
    const bool goOn = all && (flags & QUILLON_GO_ON) != 0;
    // The first failure is the call's: its record is kept while later entries are tried.
    int firstStatus = QUILLON_OK;
    quillon_reader::FailureRecord firstFailure;
    for (int32_t i = first; i <= last; ++i) {
        const int status = reader->ExtractOne(tree, salvaging ? &salvage : nullptr, i, flags);
        if (reader->extractHooks.done != nullptr) reader->extractHooks.done(reader->extractHooks.context, i, status);
        if (status == QUILLON_OK) continue;
        if (firstStatus == QUILLON_OK) {
            firstStatus = status;
            firstFailure = reader->Kept();
        }
        if (!goOn || !FailsOnlyTheEntry(status) || reader->destinationFull) break;
    }
    if (firstStatus == QUILLON_OK) return reader->Finish(ARC_OK);
    return reader->Restore(firstFailure);
}
