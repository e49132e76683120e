// reader_session.cpp — the reader's callbacks as qarc answers them, and the verdicts in words.
#include "tools/qarc/reader_session.h"

#include <cstdio>

#include "tools/qarc/exit_codes.h"
#include "tools/qarc/file_system.h"
#include "tools/qarc/interrupt.h"
#include "tools/qarc/text_codec.h"
#include "tools/qarc/volume_check.h"
#include "tools/qarc/volume_names.h"
#include "tools/qarc/volume_sharing.h"
#include "format/volume_names.h"

namespace qarc {
namespace {

using quillon::FileNameOf;

// The windows the reader decodes, for the line that says a header asks for another: the library
// answers such a header with QUILLON_BAD_DATA alone.
constexpr int kDecodedWindowBitsMin = 9;
constexpr int kDecodedWindowBitsMax = 30;
// A failure within this many bytes of a volume's start hints that the volume is not the one that
// follows the one before.
constexpr uint64_t kNewVolumeBytes = 64 * 1024;

std::string Below(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    const char last = directory.back();
    return last == '/' || last == '\\' ? directory + name : directory + "/" + name;
}

}  // namespace

std::string GroupedCount(uint64_t count) {
    std::string digits = std::to_string(count);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

QarcReader::QarcReader(const std::string& archivePath, Console& console, const std::vector<std::string>& volumeDirs)
    : archivePath_(archivePath), console_(console) {
    quillon_reader* r = reader_.get();
    std::vector<const char*> folders;
    for (const std::string& directory : volumeDirs) folders.push_back(directory.c_str());
    quillon_set_volume_folders(r, folders.data(), folders.size());
    quillon_set_volume_callback(r, &QarcReader::OnVolume, this);
    quillon_set_progress_callback(r, &QarcReader::OnProgress, this);
}

QarcReader::~QarcReader() { console_.EndProgress(); }

int QarcReader::OpenAndRead(bool copyDirectory) {
    std::string refusedPath, reason;
    if (!CheckVolumes(archivePath_, &refusedPath, &reason)) {
        console_.Error(archivePath_ + ": " + (refusedPath == archivePath_ ? "" : "volume " + refusedPath + ": ") + reason);
        return kExitArchive;
    }
    opening_ = true;
    const int status = reader_.Open(archivePath_);
    opening_ = false;
    if (status != QUILLON_OK) {
        console_.Error(archivePath_ + ": " + OpenFailureText(status));
        return InterruptRequested() ? kExitInterrupted : kExitArchive;
    }
    for (int32_t i = 0; copyDirectory && i < reader_.EntryCount(); ++i) {
        const quillon_entry_info entry = Entry(i);
        EntryInfo info;
        info.name = entry.stored_name;
        info.extra.assign(entry.extra, entry.extra_length);
        info.size = static_cast<uint32_t>(entry.size);
        info.dosTime = entry.dos_time;
        info.dosDate = entry.dos_date;
        entries_.push_back(std::move(info));
    }
    return kExitOk;
}

quillon_entry_info QarcReader::Entry(int32_t index) const {
    quillon_entry_info entry{};
    if (reader_.Entry(index, &entry) != QUILLON_OK) {
        entry.name = entry.stored_name = entry.extra = "";
        entry.extra_length = 0;
    }
    return entry;
}

quillon_archive_info QarcReader::Information() const {
    quillon_archive_info info;
    quillon_archive_information(reader_.get(), &info);
    return info;
}

int QarcReader::ReadEntry(int32_t index, quillon::EntrySink& sink) {
    reading_ = index;
    return reader_.ReadEntry(index, sink);
}

int QarcReader::Extract(int32_t index, const std::string& destination, unsigned flags) {
    reading_ = index >= 0 ? index : NextEntry();
    return reader_.Extract(index, destination, flags);
}

std::string QarcReader::EndsEarlyText() const {
    const quillon_failure failure = reader_.LastFailure();
    // The writer cuts every volume to one size but the last: a later volume shorter than the first
    // that the stream needs more of was cut short, and the volume after it never existed.
    if (failure.volume > 2) {
        const char* first = quillon_volume_path(reader_.get(), 0);
        const char* last = quillon_volume_path(reader_.get(), failure.volume - 2);
        if (first != nullptr && last != nullptr && *first != '\0' && *last != '\0') {
            const uint64_t firstSize = FactsOf(first).size, lastSize = FactsOf(last).size;
            if (lastSize < firstSize)
                return "the archive ends early: volume " + std::string(last) + " is cut short (it ends at " +
                       GroupedCount(lastSize) + " bytes, the volumes before it hold " + GroupedCount(firstSize) + ")";
        }
    }
    // A volume asked for and never found is named where it belongs, not where an answer pointed.
    const std::string missing = failure.volume == askedVolume_ && !expectedPath_.empty() ? expectedPath_
                                                                                           : std::string(failure.volume_path);
    return "the archive ends early (volume " + missing + " missing, or the file is truncated)";
}

std::string QarcReader::OpenFailureText(int status) const {
    switch (status) {
        case QUILLON_NOT_AN_ARCHIVE:
            return FactsOf(archivePath_).size == 0 ? "not an archive (the file is empty)" : "not an archive";
        case QUILLON_LATER_VOLUME_FIRST:
            return "volume " + std::to_string(VolumeNumberInName(archivePath_)) + " of a set: give the first volume";
        default: break;
    }
    // A failed opening keeps what it read of the header.
    quillon_archive_info info;
    if (quillon_archive_information(reader_.get(), &info) != QUILLON_OK || reader_.LastFailure().entry >= 0)
        return FailureText(status);
    const int bits = info.window_byte & 31;
    const std::string window = "window of 2^" + std::to_string(bits) + " bytes";
    if (status == QUILLON_BAD_VERSION)
        return "unsupported archive version " + std::to_string(info.version1) + "." + std::to_string(info.version2);
    if (status == QUILLON_NO_MEMORY) return "not enough memory for the " + window;
    if (status == QUILLON_BAD_DATA && (bits < kDecodedWindowBitsMin || bits > kDecodedWindowBitsMax))
        return "window byte " + std::to_string(info.window_byte) + " is out of range (the reader decodes windows of 2^" +
               std::to_string(kDecodedWindowBitsMin) + " to 2^" + std::to_string(kDecodedWindowBitsMax) + " bytes)";
    return FailureText(status);
}

std::string QarcReader::FailureText(int status) const {
    const std::string text = FailureTextAlone(status) + NewVolumeText(status);
    const quillon_failure failure = reader_.LastFailure();
    if (failure.volume < 2 && status != QUILLON_ENDS_EARLY) return text;
    // A later volume of another set, named like ours, reads as damage or as a set that ends early.
    if (!sharingLooked_) {
        sharingLooked_ = true;
        sharing_ = ArchivesSharingVolumeNames(archivePath_);
    }
    if (sharing_.empty()) return text;
    return text + "; the volumes of " + sharing_[0] + " are named as this archive's (" +
           LaterVolumeNamesText(archivePath_) + "), so a volume here may be that archive's";
}

std::string QarcReader::NewVolumeText(int status) const {
    if (status != QUILLON_BAD_DATA && status != QUILLON_CHECKSUM_ERROR && status != QUILLON_DIGEST_MISMATCH) return "";
    const quillon_failure failure = reader_.LastFailure();
    uint64_t offset = 0;
    if (failure.volume < 2 || *failure.volume_path == '\0' || quillon_volume_offset(reader_.get(), &offset) != QUILLON_OK ||
        Information().current_volume != failure.volume || offset > kNewVolumeBytes)
        return "";
    // Damage this close to where a volume begins is, more often than not, a volume that does not
    // continue the one before: another set's, or a copy of another disc of the same name.
    const char* previous = quillon_volume_path(reader_.get(), failure.volume - 2);
    const char* first = quillon_volume_path(reader_.get(), 0);
    if (failure.volume > 2 && previous != nullptr && first != nullptr && FactsOf(previous).size < FactsOf(first).size)
        return " (" + GroupedCount(offset) + " bytes into volume " + failure.volume_path + "; volume " + previous +
               " before it is shorter than the first, " + GroupedCount(FactsOf(previous).size) + " bytes: it may be cut short)";
    return " (" + GroupedCount(offset) + " bytes into volume " + failure.volume_path +
           ", which may belong to another set)";
}

std::string QarcReader::FailureTextAlone(int status) const {
    if (status == QUILLON_CANCELLED && InterruptRequested()) return "interrupted";
    if (status == QUILLON_ENDS_EARLY) return EndsEarlyText();
    const quillon_failure failure = reader_.LastFailure();
    std::string line;
    quillon_entry_info entry;
    if (failure.entry >= 0 && reader_.Entry(failure.entry, &entry) == QUILLON_OK) line = ShownText(entry.stored_name) + ": ";
    if (status == QUILLON_WRONG_VOLUME)
        return line + "volume " + failure.volume_path + " is not volume " + std::to_string(failure.volume) + " of this set";
    if (status == QUILLON_DIGEST_MISMATCH)
        return line + "the data differs from its stored sha256 digest (damage the checksum missed)";
    return line + quillon_status_text(status);
}

void QarcReader::SetProgressSpan(int32_t lastIndex) {
    if (bytesBefore_.empty()) {
        const int32_t count = reader_.EntryCount();
        bytesBefore_.reserve(static_cast<size_t>(count) + 1);
        bytesBefore_.push_back(0);
        for (int32_t i = 0; i < count; ++i) bytesBefore_.push_back(bytesBefore_.back() + Entry(i).size);
    }
    progressTotal_ = lastIndex < 0 || lastIndex + 1 >= static_cast<int32_t>(bytesBefore_.size())
                         ? 0
                         : bytesBefore_[static_cast<size_t>(lastIndex) + 1];
}

int QarcReader::OnProgress(void* context, uint64_t done, uint64_t, int32_t entry) {
    QarcReader& self = *static_cast<QarcReader*>(context);
    if (InterruptRequested()) return 0;
    const size_t index = static_cast<size_t>(entry);
    if (entry >= 0 && index + 1 < self.bytesBefore_.size() && self.progressTotal_ > 0) {
        const bool skipping = entry < self.reading_;
        self.console_.Progress((skipping ? "skipping " : self.progressVerb_ + " ") + ShownText(self.StoredName(entry)),
                               done, self.progressTotal_);
    }
    return 1;
}

int QarcReader::OnVolume(void* context, int32_t number, const char* pathTried, quillon_volume_answer* answer) {
    QarcReader& self = *static_cast<QarcReader*>(context);
    const int answered = self.AnswerVolume(number, pathTried != nullptr ? pathTried : "", answer);
    if (answered == QUILLON_VOLUME_PATH) answer->path = self.answeredPath_.c_str();
    return answered;
}

int QarcReader::AnswerVolume(int32_t number, const std::string& pathTried, quillon_volume_answer*) {
    if (number != askedVolume_) {
        // The first time this volume is asked for: the path tried is where it belongs. Wrong answers
        // change the path tried, never what is asked for.
        askedVolume_ = number;
        expectedPath_ = pathTried;
        triedOtherCase_ = false;
    }
    if (!triedOtherCase_) {
        // "DISK.Q" with "disk.002" beside it: the set's own volume in another case.
        triedOtherCase_ = true;
        const std::string other = SameNameInOtherCase(expectedPath_);
        if (!other.empty()) {
            answeredPath_ = other;
            return QUILLON_VOLUME_PATH;
        }
    }
    // A volume missing while the header and the directory are read means the file is cut short far
    // more often than that its set was cut inside the directory: asking for a disc makes no sense there.
    if (opening_ || !console_.CanAsk() || InterruptRequested()) return QUILLON_VOLUME_GIVE_UP;
    quillon_volume_answer unused{};
    return AskForVolume(&unused);
}

int QarcReader::AskForVolume(quillon_volume_answer*) {
    const std::string fileName = FileNameOf(expectedPath_);
    for (;;) {
        console_.EndProgress();
        std::fprintf(stderr,
                     "qarc: %s: volume %d not found: %s\n"
                     "Insert the disc with %s and press Enter, type the path of that volume (or of its "
                     "directory), or q to give up: ",
                     Printable(archivePath_).c_str(), askedVolume_, Printable(expectedPath_).c_str(),
                     Printable(fileName).c_str());
        std::fflush(stderr);
        char line[4096];
        if (std::fgets(line, sizeof line, stdin) == nullptr) {
            std::fprintf(stderr, "\n");
            return QUILLON_VOLUME_GIVE_UP;
        }
        std::string answer = line;
        while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
        if (answer == "q" || answer == "Q") return QUILLON_VOLUME_GIVE_UP;
        const bool again = answer.empty();
        if (again) answer = expectedPath_;  // the disc is in: try where it belongs again
        if (FactsOf(answer).directory) answer = Below(answer, fileName);
        // A FIFO would block the reader's open. A disc said to be in that is not is asked for again
        // by the reader's next question.
        std::string refused;
        if ((!again || FactsOf(answer).exists) && !IsReadableRegularFile(answer, &refused)) {
            std::fprintf(stderr, "qarc: %s: %s\n", Printable(answer).c_str(), refused.c_str());
            continue;
        }
        answeredPath_ = answer;
        return QUILLON_VOLUME_PATH;
    }
}

}  // namespace qarc
