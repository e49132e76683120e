// quillon_extract.cpp — quillon_extract: entries written below a destination through the library's
// output tree (platform/output_tree.h), with the overwrite policy of the flags.
#include "archive/quillon_reader_state.h"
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
    const char* part = quillon::ExtractedPart(storedName.c_str(), keepPath);
    if (part == nullptr || *part == '\0') return std::string();
    std::string relative = quillon::Cp1252ToUtf8(part);
    for (char& c : relative)
        if (c == '\\') c = '/';
    return relative;
}

}  // namespace

// One entry; QUILLON_OK also for an entry left alone under QUILLON_KEEP_EXISTING.
int quillon_reader::ExtractOne(quillon::OutputTree& tree, int32_t index, unsigned flags) {
    const quillon::DirectoryRecord& record = session.Entry(index);
    const std::string relative = RelativePathOf(record.name, (flags & QUILLON_JUNK_PATHS) == 0);
    // An entry that is not written is still decoded, so that the stream stays at the next one.
    auto passOver = [&](int status) {
        const ArchiveStatus decoded = session.Decode(index, nullptr);
        if (decoded != ARC_OK) return Finish(decoded);
        return status == QUILLON_OK ? Finish(ARC_OK) : Own(status, index);
    };
    if (relative.empty()) return passOver(QUILLON_UNSAFE_NAME);
    quillon::OutputFailure failure;
    quillon::Occupant occupant = quillon::Occupant::Nothing;
    if (!tree.Prepare(relative, &occupant, &failure)) return passOver(StatusOfProblem(failure.problem));
    const bool replaceable = occupant == quillon::Occupant::File || occupant == quillon::Occupant::Link;
    if (occupant != quillon::Occupant::Nothing) {
        if (replaceable && (flags & QUILLON_KEEP_EXISTING) != 0) return passOver(QUILLON_OK);
        if (!replaceable || (flags & QUILLON_OVERWRITE) == 0) return passOver(QUILLON_FILE_IN_THE_WAY);
    }
    if (!tree.Begin(&failure)) return passOver(StatusOfProblem(failure.problem));
    const ArchiveStatus decoded = session.Decode(index, &tree.Sink());
    if (decoded != ARC_OK) {
        const bool sinkFailed = tree.SinkFailed(&failure);
        tree.Abandon();
        if (sinkFailed) return Own(StatusOfProblem(failure.problem), index);
        return Finish(decoded);
    }
    if (!tree.Commit(record.dosDate, record.dosTime, (flags & QUILLON_OVERWRITE) != 0, &failure)) {
        tree.Abandon();
        return Own(StatusOfProblem(failure.problem), index);
    }
    return Finish(ARC_OK);
}

extern "C" int quillon_extract(quillon_reader* reader, int32_t index, const char* destination, unsigned flags) {
    if (reader == nullptr) return QUILLON_INVALID_ARGUMENT;
    const unsigned known = QUILLON_JUNK_PATHS | QUILLON_OVERWRITE | QUILLON_KEEP_EXISTING;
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
        return reader->Own(StatusOfProblem(failure.problem), -1);
    const int32_t first = all ? session.NextEntry() : index;
    const int32_t last = all ? session.EntryCount() - 1 : index;
    for (int32_t i = first; i <= last; ++i) {
        const int status = reader->ExtractOne(tree, i, flags);
        if (status != QUILLON_OK) return status;
    }
    return reader->Finish(ARC_OK);
}
