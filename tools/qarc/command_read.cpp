// command_read.cpp — qarc test and qarc extract: the wanted entries in directory order, decoded by the
// reader into a sink of qarc's: nothing for test, a temporary file in the output tree for extract,
// which takes the entry's name only once the entry is verified.
#include <algorithm>
#include <csignal>
#include <map>
#include <set>

#include "archive/volume_stream.h"
#include "tools/qarc/commands.h"
#include "tools/qarc/entry_paths.h"
#include "tools/qarc/exit_codes.h"
#include "tools/qarc/interrupt.h"
#include "tools/qarc/output_tree.h"
#include "tools/qarc/reader_session.h"
#include "tools/qarc/text_codec.h"

namespace qarc {
namespace {

struct Wanted {
    int32_t index;
    std::string relative;  // native path below the destination; empty when only testing
};

// Decodes entry w.index into sink. A failure of an entry passed over on the way is reported (once)
// and, where the stream is still in step (a checksum mismatch), the way goes on to w.index.
ArchiveStatus Decode(QarcReader& reader, int32_t index, quillon::EntrySink& sink, std::set<int32_t>* reported,
                     int* result, Console& console) {
    for (;;) {
        ArchiveStatus r = reader.ExtractTo(index, sink);
        if (r == ARC_OK || InterruptRequested()) return r;
        // Once a volume is missing or unreadable the stream gives zeros, and the decoder's own
        // complaint (a checksum, say) would hide the cause.
        if (VolumeStream::Status() != ARC_OK) r = VolumeStream::Status();
        const int32_t failed = reader.NextEntry() - 1;
        if (r == ARC_WRITE_ERROR && failed == index) return r;  // the sink's: its owner says why
        if (reported->insert(failed).second) console.Error(reader.FailureText(r, failed));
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
        console.Error(cancelled >= 0 ? reader.FailureText(ARC_CANCELLED, cancelled) : reader.archivePath() + ": interrupted");
    }
    return InterruptExitCode();
}

int TestEntries(QarcReader& reader, Console& console) {
    reader.SetProgressLabel("testing");
    int result = kExitOk;
    size_t done = 0;
    std::set<int32_t> reported;
    const size_t count = reader.entries().size();
    for (size_t i = 0; i < count; ++i) {
        const auto index = static_cast<int32_t>(i);
        reader.SetProgressSpan(index);
        quillon::DiscardSink discard;
        const ArchiveStatus r = Decode(reader, index, discard, &reported, &result, console);
        if (InterruptRequested()) return Interrupted(reader, r, console);
        if (r == ARC_OK) {
            console.Detail("ok " + Cp1252ToUtf8(reader.entries()[i].name));
            ++done;
        }
        if (!StreamGoesOn(r)) break;
    }
    console.EndProgress();
    const std::string counted = std::to_string(done) + (done == 1 ? " entry" : " entries");
    console.Info(reader.archivePath() + ": " + counted + " OK" +
                 (done == count ? "" : ", " + std::to_string(count - done) + " failed or not checked"));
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

    QarcReader& reader_;
    const ReadOptions& options_;
    Console& console_;
    OutputTree tree_;
    Overwrite overwrite_;  // the options' answer, or the one a person gave for all files
    bool allAnswered_ = false;
    int result_ = kExitOk;
    size_t done_ = 0;
    size_t kept_ = 0;
    std::set<int32_t> reported_;
    std::map<std::string, int32_t> claimed_;  // same-file key -> the first entry that went there
    ArchiveStatus last_ = ARC_OK;
};

int Extraction::Run(const std::vector<Wanted>& wanted, size_t selected, int result) {
    result_ = result;
    OutputFailure failure;
    if (!tree_.Open(options_.destination, &failure)) {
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
                          (done_ == selected ? std::to_string(done_) : std::to_string(done_) + " of " + std::to_string(selected)) +
                          (selected == 1 ? " entry" : " entries") + " extracted to " + options_.destination;
    if (kept_ > 0) summary += ", " + std::to_string(kept_) + (kept_ == 1 ? " existing file kept" : " existing files kept");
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
        console_.Error(reader_.archivePath() + ": " + Cp1252ToUtf8(entries[static_cast<size_t>(w.index)].name) +
                       ": goes to the same file as " + Cp1252ToUtf8(entries[static_cast<size_t>(first.first->second)].name) +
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
    const ArchiveStatus r = Decode(reader_, w.index, tree_.Sink(), &reported_, &result_, console_);
    last_ = r;
    if (InterruptRequested()) {
        tree_.Abandon();
        return Step::Stop;
    }
    if (r != ARC_OK) {
        tree_.Abandon();
        if (tree_.SinkFailed(&failure)) {
            Failed(failure, shown);
            return Step::Stop;  // the decoder stopped in the middle of the stream
        }
        if (r == ARC_WRITE_ERROR && reported_.insert(w.index).second) {
            console_.Error(reader_.FailureText(r, w.index));
            result_ = WorseExit(result_, kExitArchive);
        }
        return StreamGoesOn(r) ? Step::Next : Step::Stop;
    }
    const EntryInfo& entry = reader_.entries()[static_cast<size_t>(w.index)];
    if (!tree_.Commit(entry.dosDate, entry.dosTime, replace, &failure)) return Failed(failure, shown);
    console_.Detail(shown);
    ++done_;
    return Step::Next;
}

}  // namespace

int RunTest(const ReadOptions& options, Console& console) {
    CatchInterrupts();
    QarcReader reader(options.archive, console);
    if (int bad = reader.OpenAndRead()) return bad;
    return TestEntries(reader, console);
}

int RunExtract(const ReadOptions& options, Console& console) {
    CatchInterrupts();
    QarcReader reader(options.archive, console);
    if (int bad = reader.OpenAndRead()) return bad;
    const std::vector<EntryInfo>& entries = reader.entries();
    int result = kExitOk;

    // NAMEs match stored names without regard to case; "/" may stand for "\".
    std::vector<bool> selected(entries.size(), options.names.empty());
    for (const std::string& name : options.names) {
        std::string stored;
        bool found = false;
        if (Utf8ToCp1252(name, &stored)) {
            std::replace(stored.begin(), stored.end(), '/', '\\');
            const std::string key = UpperCp1252(stored);
            for (size_t i = 0; i < entries.size(); ++i) {
                if (UpperCp1252(entries[i].name) == key) {
                    selected[i] = true;
                    found = true;
                }
            }
        }
        if (!found) {
            console.Error(options.archive + ": " + name + ": no such entry");
            result = WorseExit(result, kExitNotFound);
        }
    }

    std::vector<Wanted> wanted;
    size_t selectedCount = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!selected[i]) continue;
        ++selectedCount;
        const std::string shownName = Cp1252ToUtf8(entries[i].name);
        std::string relative, reason;
        if (!OutputPathOf(entries[i].name, !options.junkPaths, &relative, &reason)) {
            console.Error(options.archive + ": " + shownName + ": " + reason + ", not extracted");
            result = WorseExit(result, kExitArchive);
            continue;
        }
        wanted.push_back({static_cast<int32_t>(i), relative});
    }
    Extraction extraction(reader, options, console);
    return extraction.Run(wanted, selectedCount, result);
}

}  // namespace qarc
