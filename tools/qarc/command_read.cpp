// command_read.cpp — qarc test and qarc extract: the selected entries in directory order, decoded by
// the library's reader into a sink of qarc's: nothing for test, standard output for extract -p, a
// temporary file in the output tree for extract, which takes the entry's name only once the reader
// has verified the entry (its checksum, and its digest where the extra string carries one).
#include <algorithm>
#include <cctype>
#include <csignal>
#include <map>
#include <set>

#include "format/dos_time.h"
#include "tools/qarc/commands.h"
#include "tools/qarc/entry_check.h"
#include "tools/qarc/entry_paths.h"
#include "tools/qarc/exit_codes.h"
#include "tools/qarc/file_system.h"
#include "tools/qarc/interrupt.h"
#include "tools/qarc/matching.h"
#include "tools/qarc/reader_session.h"
#include "tools/qarc/text_codec.h"

namespace qarc {
namespace {

struct Wanted {
    int32_t index;
    std::string relative;  // native path below the destination; empty when only testing
};

// The failures an entry has on its own account: the stream is still in step after them.
bool StreamGoesOn(int r) { return r == QUILLON_OK || r == QUILLON_CHECKSUM_ERROR || r == QUILLON_DIGEST_MISMATCH; }

// What a failed entry left on standard output: its bytes are never taken back.
std::string SentText(uint64_t sent, uint64_t size) {
    if (sent == 0) return " (none of its bytes were written to standard output)";
    if (sent >= size) return " (all its " + Counted(sent, "byte", "bytes") + " were already written to standard output)";
    return " (the first " + Counted(sent, "byte", "bytes") + " of its " + std::to_string(size) +
           " were already written to standard output)";
}

// Takes everything, keeps nothing, and counts it: what a salvage read of an entry delivers.
class CountingSink final : public quillon::EntrySink {
public:
    bool Write(const uint8_t*, size_t count) override {
        taken_ += count;
        return true;
    }
    uint64_t Taken() const { return taken_; }
    void Restart() { taken_ = 0; }

private:
    uint64_t taken_ = 0;
};

const char* ReportedResult(int status) {
    switch (status) {
        case QUILLON_OK: return "ok";
        case QUILLON_CHECKSUM_ERROR: return "checksum";
        case QUILLON_DIGEST_MISMATCH: return "digest";
        case QUILLON_ENDS_EARLY: return "incomplete";
        default: return "damaged";
    }
}

// Decodes entry index into sink. A failure of an entry passed over on the way is reported (once)
// and, where the stream is still in step, the way goes on to index. report, when given, takes each
// entry's result, and counted the bytes of entry index that reached sink.
int Decode(QarcReader& reader, int32_t index, quillon::EntrySink& sink, std::set<int32_t>* reported, int* result,
           Console& console, const StdoutSink* toStdout = nullptr, TestReport* report = nullptr,
           const CountingSink* counted = nullptr) {
    for (;;) {
        const int r = reader.ReadEntry(index, sink);
        if (report != nullptr && r != QUILLON_CANCELLED) {
            const int32_t at = r == QUILLON_OK ? index : reader.reader().LastFailure().entry;
            if (at >= 0 && size_t(at) < report->entries.size()) {
                EntryReport& entry = report->entries[size_t(at)];
                entry.result = ReportedResult(r);
                entry.salvageable = r == QUILLON_OK ? entry.size : at == index && counted != nullptr ? counted->Taken() : 0;
            }
            if (r == QUILLON_ENDS_EARLY) {
                report->endedEarly = true;
                report->endedInVolume = reader.reader().LastFailure().volume;
            }
        }
        if (r == QUILLON_OK || InterruptRequested()) return r;
        const int32_t failed = reader.reader().LastFailure().entry >= 0 ? reader.reader().LastFailure().entry
                                                                        : reader.NextEntry() - 1;
        if (r == QUILLON_WRITE_ERROR && failed == index) return r;  // the sink's: its owner says why
        if (reported->insert(failed).second) {
            // Standard output has the bytes decoded so far: the line says how many.
            const bool sent = toStdout != nullptr && failed == index;
            console.Error(reader.archivePath() + ": " + reader.FailureText(r) +
                          (sent ? SentText(toStdout->Written(), reader.Entry(index).size) : ""));
        }
        *result = WorseExit(*result, kExitArchive);
        if (StreamGoesOn(r) && failed != index && reader.NextEntry() <= index) continue;
        return r;
    }
}

// The line for a stop by a signal, naming the entry it cancelled if it came during one; none when
// the reader of the output went away, which wants no more words.
int Interrupted(QarcReader& reader, int last, Console& console) {
    console.EndProgress();
    if (StopSignal() != SIGPIPE) {
        const int32_t cancelled = last != QUILLON_OK ? reader.NextEntry() - 1 : -1;
        console.Error(reader.archivePath() + ": " +
                      (cancelled >= 0 && cancelled < reader.EntryCount() ? ShownText(reader.StoredName(cancelled)) + ": interrupted"
                                                                          : std::string("interrupted")));
    }
    return InterruptExitCode();
}


std::string VerificationText(size_t verified, size_t checksumOnly) {
    if (verified == 0) return ", checksum only";
    if (checksumOnly == 0) return ", verified (sha256)";
    return ", " + std::to_string(verified) + " verified (sha256), " + std::to_string(checksumOnly) + " checksum only";
}

// destination joined with a "/"-separated path below it, as the library's extraction shows it.
std::string ShownBelow(std::string destination, const std::string& relative) {
    while (destination.size() > 1 && (destination.back() == '/' || destination.back() == '\\')) destination.pop_back();
    if (destination == "." || destination.empty()) return relative;
    return (destination == "/" ? "/" : destination + "/") + relative;
}

bool HasDigest(const quillon_entry_info& entry) {
    return quillon::StoredDigestOf(std::string(entry.extra, entry.extra_length)).present();
}

// -v: each wanted entry after stopped that the stream never reached, and where it stopped.
void NameUnreached(QarcReader& reader, const std::vector<int32_t>& wanted, int32_t stopped, Console& console) {
    if (console.verbosity() != Verbosity::Verbose) return;
    const int32_t failed = reader.reader().LastFailure().entry >= 0 ? reader.reader().LastFailure().entry : stopped;
    const std::string where = "the stream stopped in entry " + std::to_string(failed + 1) + " of " +
                              std::to_string(reader.EntryCount()) + ", " + ShownText(reader.StoredName(failed));
    for (const int32_t index : wanted)
        if (index > stopped || (index == stopped && failed != stopped))
            console.Detail("not checked " + ShownText(reader.StoredName(index)) + " (not reached: " + where + ")");
}

// Decodes the wanted entries into nothing (test) or standard output (extract -p). startVolumes, when
// given, receives the volume each entry's decoding began in.
int DecodeEntries(QarcReader& reader, const std::vector<int32_t>& wanted, bool toStdout, int result, Console& console,
                  std::vector<int32_t>* startVolumes, TestReport* report = nullptr) {
    reader.SetProgressLabel("testing");
    size_t done = 0, verified = 0;
    std::set<int32_t> reported;
    StdoutSink out;
    CountingSink counted;
    for (const int32_t index : wanted) {
        const quillon_entry_info entry = reader.Entry(index);
        reader.SetProgressSpan(index);
        if (startVolumes != nullptr && reader.NextEntry() == index)
            (*startVolumes)[static_cast<size_t>(index)] = reader.CurrentVolume();
        out.Restart();
        counted.Restart();
        const int r = Decode(reader, index, toStdout ? static_cast<quillon::EntrySink&>(out) : counted, &reported, &result,
                             console, toStdout ? &out : nullptr, report, &counted);
        if (InterruptRequested()) return Interrupted(reader, r, console);
        if (r == QUILLON_WRITE_ERROR && reported.insert(index).second) {
            console.Error(reader.archivePath() + ": " + ShownText(entry.stored_name) + ": standard output: cannot write");
            result = WorseExit(result, kExitOutput);
        }
        if (r == QUILLON_OK) {
            const bool digest = HasDigest(entry);
            console.Detail("ok " + ShownText(entry.stored_name) + " (" + (digest ? "verified (sha256)" : "checksum only") + ")");
            ++done;
            if (digest) ++verified;
        }
        if (!StreamGoesOn(r)) {
            NameUnreached(reader, wanted, index, console);
            break;
        }
    }
    console.EndProgress();
    // Standard output carries the entries' bytes: no summary there.
    if (toStdout) return result;
    console.Info(reader.archivePath() + ": " + Counted(done, "entry", "entries") + " OK" + (done == 0 ? "" : VerificationText(verified, done - verified)) +
                 (done == wanted.size() ? "" : ", " + std::to_string(wanted.size() - done) + " failed or not checked"));
    return result;
}

// Marks the entries the NAMEs select (all without NAMEs); a NAME that selects nothing is an error.
int SelectEntries(const ReadOptions& options, const QarcReader& reader, Console& console, std::vector<bool>* selected) {
    int result = kExitOk;
    const size_t count = static_cast<size_t>(reader.EntryCount());
    selected->assign(count, options.names.empty());
    for (const std::string& name : options.names) {
        NamePattern pattern;
        bool found = false;
        if (pattern.Parse(name)) {
            for (size_t i = 0; i < count; ++i) {
                if (pattern.Matches(reader.StoredName(static_cast<int32_t>(i)))) {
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

// The library's extraction with qarc's policy as its hooks: the question for a name already taken,
// two entries of one run that meet in one file, the lines for each entry's outcome, and the salvage
// of damaged entries. The library writes each file through a temporary that takes the entry's name
// only once the entry is verified; nothing is written outside the destination.
class Extraction {
public:
    Extraction(QarcReader& reader, const ReadOptions& options, Console& console)
        : reader_(reader), options_(options), console_(console), overwrite_(options.overwrite) {}

    // wanted: the entries to write, in directory order; all: every entry of the archive is wanted,
    // so one call of the library writes them all.
    int Run(const std::vector<Wanted>& wanted, bool all, size_t selected, int result);

private:
    static unsigned OnInTheWay(void* context, int32_t entry, const char* path);
    static void OnDone(void* context, int32_t entry, int status);
    static void OnSalvaged(void* context, int32_t entry, const char* path, int status, const char* reason);
    unsigned InTheWay(int32_t entry, const std::string& shown);
    void Done(int32_t entry, int status);
    enum class Answer { Replace, Keep, Refuse };
    // Whether the entry takes the place of the file or link that has its name, the file is kept
    // (not a failure), or the entry is refused.
    Answer MayReplace(bool link, const std::string& shown);
    // The line for an entry whose file could not be written (shown), from the failure's record.
    void OutputFailed(const std::string& shown);
    std::string NameOf(int32_t entry) const { return reader_.StoredName(entry); }

    QarcReader& reader_;
    const ReadOptions& options_;
    Console& console_;
    Overwrite overwrite_;  // the options' answer, or the one a person gave for all files
    int result_ = kExitOk;
    size_t done_ = 0;
    size_t kept_ = 0;
    size_t verified_ = 0;
    std::map<int32_t, std::string> relative_;  // entry -> where it goes below the destination
    std::map<std::string, int32_t> claimed_;   // relative path -> the first entry of the run that went there
    std::set<int32_t> answered_;               // entries whose outcome a line has said already
    std::set<int32_t> keptEntries_;            // entries whose file was kept as it was
    int last_ = QUILLON_OK;
};

int Extraction::Run(const std::vector<Wanted>& wanted, bool all, size_t selected, int result) {
    result_ = result;
    for (const Wanted& w : wanted) relative_[w.index] = w.relative;
    quillon_extract_hooks hooks{};
    hooks.context = this;
    hooks.in_the_way = &Extraction::OnInTheWay;
    hooks.done = &Extraction::OnDone;
    hooks.salvaged = &Extraction::OnSalvaged;
    quillon_set_extract_hooks(reader_.reader().get(), &hooks);
    const unsigned flags = (options_.junkPaths ? QUILLON_JUNK_PATHS : 0u) | (options_.salvage ? QUILLON_SALVAGE : 0u) |
                           (options_.overwrite == Overwrite::Always ? QUILLON_OVERWRITE : 0u);
    reader_.SetProgressLabel("extracting");
    if (!wanted.empty()) reader_.SetProgressSpan(wanted.back().index);
    if (all) {
        last_ = reader_.Extract(-1, options_.destination, flags | QUILLON_GO_ON);
    } else {
        for (const Wanted& w : wanted) {
            if (InterruptRequested()) break;
            last_ = reader_.Extract(w.index, options_.destination, flags);
            if (!StreamGoesOn(last_) && last_ != QUILLON_FILE_IN_THE_WAY && last_ != QUILLON_UNSAFE_NAME &&
                last_ != QUILLON_CANNOT_CREATE_FILE)
                break;
        }
    }
    quillon_set_extract_hooks(reader_.reader().get(), nullptr);
    if (last_ != QUILLON_OK && answered_.empty() && !InterruptRequested()) {
        // The destination itself could not be opened or made: no entry was tried.
        OutputFailed(options_.destination);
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

unsigned Extraction::OnInTheWay(void* context, int32_t entry, const char* path) {
    return static_cast<Extraction*>(context)->InTheWay(entry, path);
}

void Extraction::OnDone(void* context, int32_t entry, int status) { static_cast<Extraction*>(context)->Done(entry, status); }

void Extraction::OnSalvaged(void* context, int32_t entry, const char* path, int status, const char* reason) {
    Extraction& self = *static_cast<Extraction*>(context);
    const std::string shown = path;
    if (status == QUILLON_FILE_IN_THE_WAY) {
        self.console_.Warning(shown + ": already exists; this entry's bytes are not salvaged");
    } else if (status == QUILLON_OK) {
        self.console_.Warning(shown + ": what decoded of " + ShownText(self.NameOf(entry)) + " before the damage (not verified)");
    } else {
        self.console_.Error(shown + ": " + reason + " (the salvage of " +
                            ShownBelow(self.options_.destination, self.relative_[entry]) + ")");
        self.result_ = WorseExit(self.result_, kExitOutput);
    }
}

unsigned Extraction::InTheWay(int32_t entry, const std::string& shown) {
    // Two entries of one run never end in one file unnoticed: without -o the later one is refused.
    // The file system said the names meet; an earlier entry of this run whose path differs only in
    // case is the one there where names are compared without it.
    if (options_.overwrite != Overwrite::Always) {
        const std::string& relative = relative_[entry];
        auto first = claimed_.find(relative);
        if (first == claimed_.end()) {
            for (auto c = claimed_.begin(); c != claimed_.end() && first == claimed_.end(); ++c)
                if (c->first.size() == relative.size() &&
                    std::equal(relative.begin(), relative.end(), c->first.begin(), [](char x, char y) {
                        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
                    }))
                    first = c;
        }
        if (first != claimed_.end()) {
            console_.Error(reader_.archivePath() + ": " + ShownText(NameOf(entry)) + ": goes to the same file as " +
                           ShownText(NameOf(first->second)) + " (" + shown +
                           "), not extracted (-o lets a later entry replace an earlier one)");
            result_ = WorseExit(result_, kExitOutput);
            answered_.insert(entry);
            return 0;
        }
    }
    const Answer answer = MayReplace(FactsOf(shown).link, shown);
    if (answer == Answer::Replace) return QUILLON_OVERWRITE;
    answered_.insert(entry);
    if (answer == Answer::Refuse) return 0;
    keptEntries_.insert(entry);
    return QUILLON_KEEP_EXISTING;
}

Extraction::Answer Extraction::MayReplace(bool link, const std::string& shown) {
    // A link is replaced itself, never written through.
    Overwrite decision = overwrite_;
    if (decision == Overwrite::Ask && !console_.CanAsk()) {
        console_.Error(shown + ": already exists, not replaced (-o replaces, -n keeps existing files)");
        result_ = WorseExit(result_, kExitOutput);
        return Answer::Refuse;
    }
    while (decision == Overwrite::Ask) {
        std::string answer;
        const std::string what = link ? " (a symbolic link)" : "";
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
    if (decision == Overwrite::Always) return Answer::Replace;
    if (!InterruptRequested()) {
        console_.Detail(shown + ": exists, kept");
        ++kept_;
    }
    return Answer::Keep;
}

void Extraction::OutputFailed(const std::string& shown) {
    quillon_failure_detail detail;
    quillon_failure_details(reader_.reader().get(), &detail);
    const std::string file = detail.file;
    std::string line = (file.empty() ? shown : file) + ": " + detail.reason;
    if (!file.empty() && file != shown) line += " (" + shown + " not extracted)";
    console_.Error(line);
    result_ = WorseExit(result_, kExitOutput);
}

void Extraction::Done(int32_t entry, int status) {
    const auto relative = relative_.find(entry);
    if (relative != relative_.end()) claimed_.emplace(relative->second, entry);
    last_ = status;
    const bool answered = !answered_.insert(entry).second;
    const quillon_entry_info info = reader_.Entry(entry);
    const std::string shown = ShownBelow(options_.destination, relative != relative_.end() ? relative->second : "");
    if (status == QUILLON_OK) {
        if (keptEntries_.count(entry) != 0) return;
        if (HasDigest(info)) ++verified_;
        console_.Detail(shown);
        ++done_;
        return;
    }
    if (answered || InterruptRequested()) return;
    switch (status) {
        case QUILLON_UNSAFE_NAME:
            // qarc gives the library only names it found safe; this one the library would not place.
            console_.Error(reader_.archivePath() + ": " + ShownText(NameOf(entry)) + ": " + quillon_status_text(status) +
                           ", not extracted");
            result_ = WorseExit(result_, kExitArchive);
            return;
        case QUILLON_FILE_IN_THE_WAY: {
            quillon_failure_detail detail;
            quillon_failure_details(reader_.reader().get(), &detail);
            if (std::string(detail.file) == shown) {
                // Nothing the hook was asked about: a directory or another kind of file.
                console_.Error(shown + (FactsOf(shown).directory ? ": is a directory, not replaced"
                                                                 : ": is not a regular file, not replaced"));
                result_ = WorseExit(result_, kExitOutput);
                return;
            }
            OutputFailed(shown);
            return;
        }
        case QUILLON_NO_SPACE:
        case QUILLON_CANNOT_CREATE_FILE:
        case QUILLON_WRITE_ERROR: OutputFailed(shown); return;
        default:
            console_.Error(reader_.archivePath() + ": " + reader_.FailureText(status));
            result_ = WorseExit(result_, kExitArchive);
    }
}

// What a reading command does with the entries its names selected; result is the exit status so far.
using SelectionWork = int (*)(QarcReader& reader, const std::vector<bool>& selected, int result,
                              const ReadOptions& options, Console& console);

// The opening test and extract share: interrupts caught, the archive opened and its directory read,
// the entries the names select; then the command's work over them.
int OverSelected(const ReadOptions& options, Console& console, SelectionWork work) {
    CatchInterrupts();
    QarcReader reader(options.archive, console, options.volumeDirs);
    if (int bad = reader.OpenAndRead(false)) {
        if (options.report != nullptr && reader.reader().LastFailure().status == QUILLON_ENDS_EARLY) {
            options.report->endedEarly = true;
            options.report->endedInVolume = reader.reader().LastFailure().volume;
        }
        return bad;
    }
    if (options.report != nullptr) {
        options.report->opened = true;
        for (int32_t i = 0; i < reader.EntryCount(); ++i) {
            const quillon_entry_info entry = reader.Entry(i);
            EntryReport line;
            line.storedName = entry.stored_name;
            line.size = entry.size;
            line.digest = HasDigest(entry);
            options.report->entries.push_back(std::move(line));
        }
    }
    std::vector<bool> selected;
    const int result = SelectEntries(options, reader, console, &selected);
    return work(reader, selected, result, options, console);
}

int TestSelected(QarcReader& reader, const std::vector<bool>& selected, int result, const ReadOptions& options,
                 Console& console) {
    std::vector<int32_t> wanted;
    for (size_t i = 0; i < selected.size(); ++i) {
        if (!selected[i]) continue;
        // The data is still decoded: a name that cannot be extracted says nothing about the stream.
        const std::string name = reader.StoredName(static_cast<int32_t>(i));
        const std::string unsafe = UnsafeNameReason(name);
        if (!unsafe.empty()) {
            console.Error(options.archive + ": " + ShownText(name) + ": " + unsafe);
            result = WorseExit(result, kExitArchive);
        }
        // A date that is no date costs the extracted file its time, not its bytes: a warning. Both
        // words 0 is how writers leave a date out, not damage.
        int64_t seconds = 0;
        const quillon_entry_info entry = reader.Entry(static_cast<int32_t>(i));
        const bool noneStored = entry.dos_date == 0 && entry.dos_time == 0;
        if (!noneStored && !quillon::UnixFromDosStamp(entry.dos_date, entry.dos_time, &seconds))
            console.Warning(options.archive + ": " + ShownText(name) + ": the stored date " +
                            quillon::DosDateText(entry.dos_date) + " " + quillon::DosTimeText(entry.dos_time) +
                            " is no real date (extract leaves the file with the time it is written)");
        wanted.push_back(static_cast<int32_t>(i));
    }
    if (wanted.empty()) return result;
    // One slot per entry, and one for the volume the stream was in at the end.
    if (options.startVolumes != nullptr) options.startVolumes->assign(selected.size() + 1, 0);
    // The report counts what a salvage would keep of each failed entry: the same decoding, with the
    // bytes decoded from real input delivered up to the failure.
    if (options.report != nullptr) quillon_set_salvage(reader.reader().get(), 1);
    result = DecodeEntries(reader, wanted, false, result, console, options.startVolumes, options.report);
    if (options.startVolumes != nullptr) options.startVolumes->back() = reader.CurrentVolume();
    return result;
}

int ExtractSelected(QarcReader& reader, const std::vector<bool>& selected, int result, const ReadOptions& options,
                    Console& console) {
    if (options.toStdout) {
        SetStdoutBinary();
        std::vector<int32_t> wanted;
        for (size_t i = 0; i < selected.size(); ++i)
            if (selected[i]) wanted.push_back(static_cast<int32_t>(i));
        if (wanted.empty()) return result;
        // The bytes go out as they decode: salvage flushes them often, so a failure keeps all but
        // the last few KiB decoded from real input rather than up to a window of them.
        quillon_set_salvage(reader.reader().get(), 1);
        return DecodeEntries(reader, wanted, true, result, console, nullptr);
    }

    std::vector<Wanted> wanted;
    size_t selectedCount = 0;
    for (size_t i = 0; i < selected.size(); ++i) {
        if (!selected[i]) continue;
        ++selectedCount;
        std::string relative, reason;
        const std::string name = reader.StoredName(static_cast<int32_t>(i));
        if (!OutputPathOf(name, !options.junkPaths, &relative, &reason)) {
            console.Error(options.archive + ": " + ShownText(name) + ": " + reason + ", not extracted");
            result = WorseExit(result, kExitArchive);
            continue;
        }
        wanted.push_back({static_cast<int32_t>(i), relative});
    }
    Extraction extraction(reader, options, console);
    // One call of the library writes the whole archive when every entry is wanted and placeable.
    return extraction.Run(wanted, wanted.size() == selected.size(), selectedCount, result);
}

}  // namespace

int RunTest(const ReadOptions& options, Console& console) { return OverSelected(options, console, TestSelected); }

int RunExtract(const ReadOptions& options, Console& console) { return OverSelected(options, console, ExtractSelected); }

}  // namespace qarc
