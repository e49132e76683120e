// command_read.cpp — qarc test and qarc extract: the selected entries in directory order, decoded by
// the reader into a sink of qarc's: nothing for test, standard output for extract -p, a temporary
// file in the output tree for extract, which takes the entry's name only once the entry is verified.
// Beside the format's checksum, every entry whose extra string carries a digest is verified on the
// way through the sink.
#include <algorithm>
#include <csignal>
#include <map>
#include <set>

#include "tools/qarc/commands.h"
#include "tools/qarc/entry_check.h"
#include "tools/qarc/entry_paths.h"
#include "tools/qarc/exit_codes.h"
#include "tools/qarc/file_system.h"
#include "tools/qarc/interrupt.h"
#include "tools/qarc/matching.h"
#include "platform/output_tree.h"
#include "tools/qarc/reader_session.h"
#include "tools/qarc/text_codec.h"

namespace qarc {
namespace {

using quillon::Occupant;
using quillon::OutputFailure;
using quillon::OutputTree;

// The trees stop writing as soon as a signal asks qarc to stop.
OutputTree::Options TreeOptions() {
    OutputTree::Options options;
    options.stopRequested = InterruptRequested;
    return options;
}

struct Wanted {
    int32_t index;
    std::string relative;  // native path below the destination; empty when only testing
};

// Decodes entry w.index into sink. A failure of an entry passed over on the way is reported (once)
// and, where the stream is still in step (a checksum mismatch), the way goes on to w.index.
ArchiveStatus Decode(QarcReader& reader, int32_t index, quillon::EntrySink& sink, std::set<int32_t>* reported,
                     int* result, Console& console, bool toStdout = false) {
    for (;;) {
        ArchiveStatus r = reader.ExtractTo(index, sink);
        if (r == ARC_OK || InterruptRequested()) return r;
        // Once a volume is missing or unreadable the stream gives zeros, and the decoder's own
        // complaint (a checksum, say) would hide the cause.
        r = reader.CauseOf(r);
        const int32_t failed = reader.LastFailure().entry >= 0 ? reader.LastFailure().entry : reader.NextEntry() - 1;
        if (r == ARC_WRITE_ERROR && failed == index) return r;  // the sink's: its owner says why
        if (reported->insert(failed).second) {
            // Standard output has the bytes already: the line says so.
            const bool sent = toStdout && failed == index;
            console.Error(reader.archivePath() + ": " + reader.FailureText(r) +
                          (sent ? " (its bytes were already written to standard output)" : ""));
        }
        *result = WorseExit(*result, kExitArchive);
        if (r == ARC_CHECKSUM_ERROR && reader.NextEntry() <= index) continue;
        return r;
    }
}

// A checksum mismatch leaves the stream at the next entry; anything else leaves it out of step.
bool StreamGoesOn(ArchiveStatus r) { return r == ARC_OK || r == ARC_CHECKSUM_ERROR; }

// The line for a stop by a signal, naming the entry it cancelled if it came during one; none when
// the reader of the output went away, which wants no more words.
int Interrupted(QarcReader& reader, ArchiveStatus last, Console& console) {
    console.EndProgress();
    if (StopSignal() != SIGPIPE) {
        const int32_t cancelled = last != ARC_OK ? reader.NextEntry() - 1 : -1;
        const std::vector<EntryInfo>& entries = reader.entries();
        console.Error(reader.archivePath() + ": " +
                      (cancelled >= 0 && static_cast<size_t>(cancelled) < entries.size()
                           ? ShownText(entries[static_cast<size_t>(cancelled)].name) + ": interrupted"
                           : std::string("interrupted")));
    }
    return InterruptExitCode();
}


std::string VerificationText(size_t verified, size_t checksumOnly) {
    if (verified == 0) return ", checksum only";
    if (checksumOnly == 0) return ", verified (sha256)";
    return ", " + std::to_string(verified) + " verified (sha256), " + std::to_string(checksumOnly) + " checksum only";
}

std::string DigestMismatchText(QarcReader& reader, const EntryInfo& entry, const std::string& algorithm) {
    return reader.archivePath() + ": " + ShownText(entry.name) + ": the data differs from its stored " + algorithm +
           " digest (damage the checksum missed)";
}

// Decodes the wanted entries into nothing (test) or standard output (extract -p). startVolumes, when
// given, receives the volume each entry's decoding began in.
int DecodeEntries(QarcReader& reader, const std::vector<int32_t>& wanted, bool toStdout, int result, Console& console,
                  std::vector<int32_t>* startVolumes) {
    reader.SetProgressLabel("testing");
    size_t done = 0, verified = 0;
    std::set<int32_t> reported;
    const std::vector<EntryInfo>& entries = reader.entries();
    StdoutSink out;
    for (const int32_t index : wanted) {
        const EntryInfo& entry = entries[static_cast<size_t>(index)];
        reader.SetProgressSpan(index);
        if (startVolumes != nullptr && reader.NextEntry() == index)
            (*startVolumes)[static_cast<size_t>(index)] = reader.CurrentVolume();
        CheckingSink sink(entry.extra, toStdout ? &out : nullptr);
        const ArchiveStatus r = Decode(reader, index, sink, &reported, &result, console, toStdout);
        if (InterruptRequested()) return Interrupted(reader, r, console);
        if (r == ARC_WRITE_ERROR && reported.insert(index).second) {
            console.Error(reader.archivePath() + ": " + ShownText(entry.name) + ": standard output: cannot write");
            result = WorseExit(result, kExitOutput);
        }
        if (r == ARC_OK && !sink.DigestMatches()) {
            console.Error(DigestMismatchText(reader, entry, sink.algorithm()) +
                          (toStdout ? " (its bytes were already written to standard output)" : ""));
            result = WorseExit(result, kExitArchive);
        } else if (r == ARC_OK) {
            console.Detail("ok " + ShownText(entry.name) + " (" +
                           (sink.hasDigest() ? "verified (" + sink.algorithm() + ")" : std::string("checksum only")) + ")");
            ++done;
            if (sink.hasDigest()) ++verified;
        }
        if (!StreamGoesOn(r)) break;
    }
    console.EndProgress();
    // Standard output carries the entries' bytes: no summary there.
    if (toStdout) return result;
    console.Info(reader.archivePath() + ": " + Counted(done, "entry", "entries") + " OK" + (done == 0 ? "" : VerificationText(verified, done - verified)) +
                 (done == wanted.size() ? "" : ", " + std::to_string(wanted.size() - done) + " failed or not checked"));
    return result;
}

// Marks the entries the NAMEs select (all without NAMEs); a NAME that selects nothing is an error.
int SelectEntries(const ReadOptions& options, const std::vector<EntryInfo>& entries, Console& console,
                  std::vector<bool>* selected) {
    int result = kExitOk;
    selected->assign(entries.size(), options.names.empty());
    for (const std::string& name : options.names) {
        NamePattern pattern;
        bool found = false;
        if (pattern.Parse(name)) {
            for (size_t i = 0; i < entries.size(); ++i) {
                if (pattern.Matches(entries[i].name)) {
                    (*selected)[i] = true;
                    found = true;
                }
            }
        }
        if (!found) {
            console.Error(options.archive + ": " + name + ": no such entry");
            result = WorseExit(result, kExitNotFound);
        }
    }
    return result;
}

// Writes the wanted entries below the destination, each through a temporary that replaces nothing
// until the entry is verified, and decides for each name already taken what the options say.
class Extraction {
public:
    Extraction(QarcReader& reader, const ReadOptions& options, Console& console)
        : reader_(reader), options_(options), console_(console), overwrite_(options.overwrite) {}

    int Run(const std::vector<Wanted>& wanted, size_t selected, int result);

private:
    enum class Step { Next, Stop };

    Step ExtractOne(const Wanted& w);
    // Whether the entry may take the place of what has its name; false when it is not written.
    bool MayReplace(Occupant occupant, const std::string& shown, bool* replace);
    Step Failed(const OutputFailure& failure, const std::string& shown);
    // --salvage: a second temporary, for NAME.damaged, that receives the same bytes.
    bool BeginSalvage(const Wanted& w);
    void KeepSalvage(const EntryInfo& entry, const std::string& shown);

    QarcReader& reader_;
    const ReadOptions& options_;
    Console& console_;
    OutputTree tree_{TreeOptions()};
    OutputTree salvageTree_{TreeOptions()};
    bool salvaging_ = false;
    bool salvageReplace_ = false;
    Overwrite overwrite_;  // the options' answer, or the one a person gave for all files
    bool allAnswered_ = false;
    int result_ = kExitOk;
    size_t done_ = 0;
    size_t kept_ = 0;
    size_t verified_ = 0;
    std::set<int32_t> reported_;
    std::map<std::string, int32_t> claimed_;  // same-file key -> the first entry that went there
    ArchiveStatus last_ = ARC_OK;
};

int Extraction::Run(const std::vector<Wanted>& wanted, size_t selected, int result) {
    result_ = result;
    OutputFailure failure;
    if (!tree_.Open(options_.destination, &failure) ||
        (options_.salvage && !salvageTree_.Open(options_.destination, &failure))) {
        console_.Error(failure.path + ": " + failure.reason);
        return WorseExit(result_, kExitOutput);
    }
    reader_.SetProgressLabel("extracting");
    for (const Wanted& w : wanted) {
        if (InterruptRequested()) break;
        if (ExtractOne(w) == Step::Stop) break;
    }
    if (InterruptRequested()) return Interrupted(reader_, last_, console_);
    console_.EndProgress();
    std::string summary = reader_.archivePath() + ": " +
                          (done_ == selected ? "" : std::to_string(done_) + " of ") + Counted(selected, "entry", "entries") +
                          " extracted to " + options_.destination;
    if (kept_ > 0) summary += ", " + Counted(kept_, "existing file", "existing files") + " kept";
    if (done_ > 0) summary += VerificationText(verified_, done_ - verified_);
    console_.Info(summary);
    return result_;
}

Extraction::Step Extraction::Failed(const OutputFailure& failure, const std::string& shown) {
    std::string line = failure.path + ": " + failure.reason;
    if (failure.path != shown) line += " (" + shown + " not extracted)";
    console_.Error(line);
    result_ = WorseExit(result_, kExitOutput);
    // A full disk or a read-only destination fails every later entry alike: one line says it all.
    return failure.stopsAll ? Step::Stop : Step::Next;
}

bool Extraction::MayReplace(Occupant occupant, const std::string& shown, bool* replace) {
    *replace = false;
    switch (occupant) {
        case Occupant::Nothing: return true;
        case Occupant::Directory:
            console_.Error(shown + ": is a directory, not replaced");
            result_ = WorseExit(result_, kExitOutput);
            return false;
        case Occupant::Other:
            console_.Error(shown + ": is not a regular file, not replaced");
            result_ = WorseExit(result_, kExitOutput);
            return false;
        case Occupant::File:
        case Occupant::Link: break;
    }
    // A link is replaced itself, never written through.
    Overwrite decision = overwrite_;
    if (decision == Overwrite::Ask && !console_.CanAsk()) {
        console_.Error(shown + ": already exists, not replaced (-o replaces, -n keeps existing files)");
        result_ = WorseExit(result_, kExitOutput);
        return false;
    }
    while (decision == Overwrite::Ask) {
        std::string answer;
        const std::string what = occupant == Occupant::Link ? " (a symbolic link)" : "";
        if (!console_.Ask("qarc: replace " + shown + what + "? [y]es, [n]o, [A]ll, [N]one: ", &answer)) {
            // The end of the input answers for every file; a signal stops the run.
            overwrite_ = decision = Overwrite::Never;
            break;
        }
        if (answer == "y" || answer == "Y" || answer == "yes") decision = Overwrite::Always;
        else if (answer == "n" || answer == "no") decision = Overwrite::Never;
        else if (answer == "A" || answer == "a" || answer == "all") overwrite_ = decision = Overwrite::Always;
        else if (answer == "N" || answer == "none") overwrite_ = decision = Overwrite::Never;
    }
    if (decision == Overwrite::Never) {
        if (!InterruptRequested()) {
            console_.Detail(shown + ": exists, kept");
            ++kept_;
        }
        return false;
    }
    *replace = true;
    return true;
}

Extraction::Step Extraction::ExtractOne(const Wanted& w) {
    const std::string shown = tree_.Shown(w.relative);
    // Two entries of one run never end in one file unnoticed: without -o the later one is refused.
    const auto first = claimed_.emplace(OutputTree::SameFileKey(w.relative), w.index);
    if (!first.second && options_.overwrite != Overwrite::Always) {
        const std::vector<EntryInfo>& entries = reader_.entries();
        console_.Error(reader_.archivePath() + ": " + ShownText(entries[static_cast<size_t>(w.index)].name) +
                       ": goes to the same file as " + ShownText(entries[static_cast<size_t>(first.first->second)].name) +
                       " (" + shown + "), not extracted (-o lets a later entry replace an earlier one)");
        result_ = WorseExit(result_, kExitOutput);
        return Step::Next;
    }
    OutputFailure failure;
    Occupant occupant;
    if (!tree_.Prepare(w.relative, &occupant, &failure)) return Failed(failure, shown);
    bool replace;
    if (!MayReplace(occupant, shown, &replace)) return Step::Next;
    if (InterruptRequested()) return Step::Stop;
    if (!tree_.Begin(&failure)) return Failed(failure, shown);
    reader_.SetProgressSpan(w.index);
    const EntryInfo& entry = reader_.entries()[static_cast<size_t>(w.index)];
    salvaging_ = options_.salvage && BeginSalvage(w);
    TeeSink both(&tree_.Sink(), &salvageTree_.Sink());
    CheckingSink checking(entry.extra, salvaging_ ? static_cast<quillon::EntrySink*>(&both) : &tree_.Sink());
    const ArchiveStatus r = Decode(reader_, w.index, checking, &reported_, &result_, console_);
    last_ = r;
    if (InterruptRequested()) {
        tree_.Abandon();
        salvageTree_.Abandon();
        return Step::Stop;
    }
    if (r != ARC_OK) {
        tree_.Abandon();
        if (!tree_.SinkFailed(&failure) && r != ARC_WRITE_ERROR) KeepSalvage(entry, shown);
        salvageTree_.Abandon();
        if (tree_.SinkFailed(&failure)) {
            Failed(failure, shown);
            return Step::Stop;  // the decoder stopped in the middle of the stream
        }
        if (r == ARC_WRITE_ERROR && reported_.insert(w.index).second) {
            console_.Error(reader_.archivePath() + ": " + reader_.FailureText(r));
            result_ = WorseExit(result_, kExitArchive);
        }
        return StreamGoesOn(r) ? Step::Next : Step::Stop;
    }
    if (!checking.DigestMatches()) {
        tree_.Abandon();
        console_.Error(DigestMismatchText(reader_, entry, checking.algorithm()));
        result_ = WorseExit(result_, kExitArchive);
        KeepSalvage(entry, shown);
        salvageTree_.Abandon();
        return Step::Next;
    }
    salvageTree_.Abandon();
    if (checking.hasDigest()) ++verified_;
    if (!tree_.Commit(entry.dosDate, entry.dosTime, replace, &failure)) return Failed(failure, shown);
    console_.Detail(shown);
    ++done_;
    return Step::Next;
}

bool Extraction::BeginSalvage(const Wanted& w) {
    OutputFailure failure;
    Occupant occupant;
    const std::string relative = w.relative + ".damaged";
    if (!salvageTree_.Prepare(relative, &occupant, &failure)) return false;
    // An earlier salvage of the same name is replaced only with -o; a file of another kind never.
    if (occupant != Occupant::Nothing && !(occupant == Occupant::File && options_.overwrite == Overwrite::Always)) {
        console_.Warning(salvageTree_.Shown(relative) + ": already exists; this entry's bytes are not salvaged");
        return false;
    }
    salvageReplace_ = occupant == Occupant::File;
    return salvageTree_.Begin(&failure);
}

void Extraction::KeepSalvage(const EntryInfo& entry, const std::string& shown) {
    if (!salvaging_) return;
    salvaging_ = false;
    OutputFailure failure;
    if (salvageTree_.SinkFailed(&failure) ||
        !salvageTree_.Commit(entry.dosDate, entry.dosTime, salvageReplace_, &failure)) {
        console_.Error(failure.path + ": " + failure.reason + " (the salvage of " + shown + ")");
        result_ = WorseExit(result_, kExitOutput);
        return;
    }
    console_.Warning(shown + ".damaged: what decoded of " + ShownText(entry.name) + " before the damage (not verified)");
}

// What a reading command does with the entries its names selected; result is the exit status so far.
using SelectionWork = int (*)(QarcReader& reader, const std::vector<bool>& selected, int result,
                              const ReadOptions& options, Console& console);

// The opening test and extract share: interrupts caught, the archive opened and its directory read,
// the entries the names select; then the command's work over them.
int OverSelected(const ReadOptions& options, Console& console, SelectionWork work) {
    CatchInterrupts();
    QarcReader reader(options.archive, console, options.volumeDirs);
    if (int bad = reader.OpenAndRead()) return bad;
    std::vector<bool> selected;
    const int result = SelectEntries(options, reader.entries(), console, &selected);
    return work(reader, selected, result, options, console);
}

int TestSelected(QarcReader& reader, const std::vector<bool>& selected, int result, const ReadOptions& options,
                 Console& console) {
    const std::vector<EntryInfo>& entries = reader.entries();
    std::vector<int32_t> wanted;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!selected[i]) continue;
        // The data is still decoded: a name that cannot be extracted says nothing about the stream.
        const std::string unsafe = UnsafeNameReason(entries[i].name);
        if (!unsafe.empty()) {
            console.Error(options.archive + ": " + ShownText(entries[i].name) + ": " + unsafe);
            result = WorseExit(result, kExitArchive);
        }
        wanted.push_back(static_cast<int32_t>(i));
    }
    if (wanted.empty()) return result;
    // One slot per entry, and one for the volume the stream was in at the end.
    if (options.startVolumes != nullptr) options.startVolumes->assign(entries.size() + 1, 0);
    result = DecodeEntries(reader, wanted, false, result, console, options.startVolumes);
    if (options.startVolumes != nullptr) options.startVolumes->back() = reader.CurrentVolume();
    return result;
}

int ExtractSelected(QarcReader& reader, const std::vector<bool>& selected, int result, const ReadOptions& options,
                    Console& console) {
    const std::vector<EntryInfo>& entries = reader.entries();
    if (options.toStdout) {
        SetStdoutBinary();
        std::vector<int32_t> wanted;
        for (size_t i = 0; i < entries.size(); ++i)
            if (selected[i]) wanted.push_back(static_cast<int32_t>(i));
        if (wanted.empty()) return result;
        return DecodeEntries(reader, wanted, true, result, console, nullptr);
    }

    std::vector<Wanted> wanted;
    size_t selectedCount = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!selected[i]) continue;
        ++selectedCount;
        std::string relative, reason;
        if (!OutputPathOf(entries[i].name, !options.junkPaths, &relative, &reason)) {
            console.Error(options.archive + ": " + ShownText(entries[i].name) + ": " + reason + ", not extracted");
            result = WorseExit(result, kExitArchive);
            continue;
        }
        wanted.push_back({static_cast<int32_t>(i), relative});
    }
    Extraction extraction(reader, options, console);
    return extraction.Run(wanted, selectedCount, result);
}

}  // namespace

int RunTest(const ReadOptions& options, Console& console) { return OverSelected(options, console, TestSelected); }

int RunExtract(const ReadOptions& options, Console& console) { return OverSelected(options, console, ExtractSelected); }

}  // namespace qarc
