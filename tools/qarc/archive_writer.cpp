// archive_writer.cpp — temporary volumes written as the stream comes, renamed into place at the end.
#include "tools/qarc/archive_writer.h"

#include "tools/qarc/exit_codes.h"
#include "tools/qarc/system_io.h"

namespace qarc {
namespace {

bool Exists(const std::string& path) {
    sys::FileStat st;
    return sys::LinkStat(path, &st);
}

// Gives "d" for "d/a.q", "." for a bare "a.q", and "/" for "/a.q", where the slash itself has to
// be kept or the result would be empty.
std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// The reason is fetched at once, before another system call can replace it.
bool WriteAll(int fd, const uint8_t* bytes, size_t size, std::string* error) {
    if (sys::WriteAll(fd, bytes, size)) return true;
    *error = sys::LastError();
    return false;
}

// Holds back interrupts while volumes are renamed into place; a pending one is delivered when this
// ends, after the clean-up.
class SignalHold {
public:
    // Tied to the object's lifetime, so that each return in Commit releases the hold. Copying is
    // ruled out because a copy would release it a second time.
    SignalHold() { sys::HoldInterrupts(); }
    ~SignalHold() { sys::ReleaseInterrupts(); }
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
};

// Tells a later volume by its first two bytes, low byte first: number 258 must begin 02 01.
// Anything that is not a regular file, cannot be opened or is shorter than two bytes does not
// match.
bool StartsWithVolumeNumber(const std::string& path, int number) {
    sys::FileStat st;
    if (!sys::Stat(path, &st) || st.kind != sys::Kind::Regular) return false;
    const int fd = sys::OpenRead(path);
    if (fd < 0) return false;
    uint8_t prefix[2];
    const bool match = sys::Read(fd, prefix, 2) == 2 && prefix[0] == (number & 0xFF) && prefix[1] == (number >> 8);
    sys::Close(fd);
    return match;
}

}  // namespace

std::string VolumePath(const std::string& archivePath, int number) {
    return number == 1 ? archivePath : encoder::VolumeName(archivePath, number);
}

// Stops at the first name taken, so one message is printed however many volumes are in the way.
int CheckNothingInTheWay(const std::string& archivePath, size_t volumeCount, Console& console) {
    for (size_t n = 1; n <= volumeCount; ++n) {
        const std::string path = VolumePath(archivePath, static_cast<int>(n));
        if (Exists(path)) {
            console.Error(path + ": already exists (use --force to replace the archive)");
            return kExitOutput;
        }
    }
    return kExitOk;
}

int CheckVolumeDirectory(const std::string& archivePath, Console& console) {
    sys::FileStat st;
    if (!sys::Stat(DirectoryOf(archivePath), &st)) {
        console.Error(archivePath + ": cannot write volume: " + sys::LastError());
        return kExitOutput;
    }
    if (st.kind != sys::Kind::Directory) {
        console.Error(archivePath + ": cannot write volume: " + DirectoryOf(archivePath) + " is not a directory");
        return kExitOutput;
    }
    return kExitOk;
}

// The cutter receives a pointer to this object and hands the cut pieces back through WriteVolume,
// so the object must stay where it is while the cutter is in use.
ArchiveOutput::ArchiveOutput(const std::string& archivePath, uint64_t maxVolumeSize, bool force)
    : archivePath_(archivePath), force_(force), cutter_(maxVolumeSize, this) {}

// Removes the temporary files of an archive that was not committed. After a successful Commit the
// list is empty, so the finished volumes are not touched.
ArchiveOutput::~ArchiveOutput() { Discard(); }

// The temporary file sits in the directory of the final one, so that the rename stays within one
// file system. The process id keeps two runs apart: process 4711 writes volume 2 to
// .qarc-4711-2.tmp.
std::string ArchiveOutput::TempPath(int number) const {
    return DirectoryOf(VolumePath(archivePath_, number)) + "/.qarc-" + std::to_string(sys::ProcessId()) + "-" +
           std::to_string(number) + ".tmp";
}

// Bytes pass through the cutter and come back to WriteVolume. Since the cutter can also fail for
// reasons of its own, outputFailed tells the caller whether it was the disk; once set, it stays
// set.
bool ArchiveOutput::Write(const uint8_t* bytes, size_t size, std::string* error, bool* outputFailed) {
    const bool good = cutter_.Write(bytes, size, error);
    *outputFailed = writeFailed_;
    return good;
}

// Volumes are held in memory until their total exceeds kHeldBytes, then all go to disk. This
// relies on numbers that start at 1 and rise by one, as a piece is added to the newest volume. The
// piece that crosses the limit is already held, so SpillHeld writes it and it must not be written
// again here.
bool ArchiveOutput::WriteVolume(int number, const uint8_t* bytes, size_t size, std::string* error) {
    if (!spilled_) {
        if (static_cast<size_t>(number) > held_.size()) held_.emplace_back();
        held_.back().insert(held_.back().end(), bytes, bytes + size);
        heldBytes_ += size;
        return heldBytes_ <= kHeldBytes || SpillHeld(error);
    }
    if (number != openVolume_ && (!CloseVolume(error) || !OpenVolume(number, error))) return false;
    return WriteToFile(bytes, size, error);
}

// Leaves the last volume open, with openVolume_ set to its number, so that further bytes for it
// continue the same file. Each buffer is freed by the swap as soon as it is written, as clear
// alone would keep its memory.
bool ArchiveOutput::SpillHeld(std::string* error) {
    spilled_ = true;
    for (size_t i = 0; i < held_.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        if (!CloseVolume(error) || !OpenVolume(number, error) || !WriteToFile(held_[i].data(), held_[i].size(), error))
            return false;
        std::vector<uint8_t>().swap(held_[i]);
    }
    held_.clear();
    return true;
}

bool ArchiveOutput::OpenVolume(int number, std::string* error) {
    const std::string temp = TempPath(number);
    fd_ = sys::CreateNew(temp);
    if (fd_ < 0) {
        writeFailed_ = true;
        *error = VolumePath(archivePath_, number) + ": cannot write volume: " + sys::LastError();
        return false;
    }
    // Listed only once created, so Discard never removes a file this object did not make. Volumes
    // are opened in order, so temps_[i] is volume i + 1, which Commit depends on.
    temps_.push_back(temp);
    openVolume_ = number;
    return true;
}

bool ArchiveOutput::WriteToFile(const uint8_t* bytes, size_t size, std::string* error) {
    std::string reason;
    if (WriteAll(fd_, bytes, size, &reason)) return true;
    writeFailed_ = true;
    *error = VolumePath(archivePath_, openVolume_) + ": cannot write volume: " + reason;
    return false;
}

bool ArchiveOutput::CloseVolume(std::string* error) {
    if (fd_ < 0) return true;
    // A disc image is often copied away at once: make sure a full disk shows up here, not later.
    const bool synced = sys::Sync(fd_);
    // Saved before the close, which may overwrite it. The file is closed even if the sync failed,
    // and fd_ is reset so that Discard does not close it again.
    const std::string syncError = sys::LastError();
    const bool closed = sys::Close(fd_);
    fd_ = -1;
    if (synced && closed) return true;
    writeFailed_ = true;
    *error = VolumePath(archivePath_, openVolume_) + ": cannot write volume: " + (synced ? sys::LastError() : syncError);
    return false;
}

// Closes before removing, as some systems will not remove an open file. A second call finds
// nothing left to do, so the destructor may follow a failed Commit.
void ArchiveOutput::Discard() {
    if (fd_ >= 0) sys::Close(fd_);
    fd_ = -1;
    for (const std::string& temp : temps_) sys::Remove(temp);
    temps_.clear();
    held_.clear();
}

int ArchiveOutput::Commit(Console& console) {
    SignalHold hold;
    std::string error;
    // An archive small enough to have stayed in memory reaches the disk only here, so a full disk
    // is still noticed before any final name is touched.
    if (!spilled_ && !SpillHeld(&error)) {
        console.Error(error);
        Discard();
        return kExitOutput;
    }
    if (!CloseVolume(&error)) {
        console.Error(error);
        Discard();
        return kExitOutput;
    }
    // The number of volumes is known only now that all of them are written, so the names are
    // checked at this point.
    const size_t volumes = temps_.size();
    if (!force_ && CheckNothingInTheWay(archivePath_, volumes, console) != kExitOk) {
        Discard();
        return kExitOutput;
    }
    // Replacing covers only volumes 1 to ownedVolumes_. If the old archive had 3 and the new one
    // has 5, then 4 and 5 must be free, or nothing is replaced.
    for (size_t n = static_cast<size_t>(ownedVolumes_) + 1; force_ && n <= volumes; ++n) {
        const std::string path = VolumePath(archivePath_, static_cast<int>(n));
        if (!Exists(path)) continue;
        console.Error(path + ": already exists and is not a volume of the archive being replaced" +
                      (sharing_.empty() ? std::string() : ": it may be one of " + sharing_[0] + "'s, whose volumes are named alike") +
                      "; not replaced");
        Discard();
        return kExitOutput;
    }
    for (size_t i = 0; i < volumes; ++i) {
        const std::string final = VolumePath(archivePath_, static_cast<int>(i + 1));
        if (!sys::Rename(temps_[i], final)) {
            console.Error(final + ": cannot write volume: " + sys::LastError());
            for (size_t k = 0; k < i; ++k) sys::Remove(VolumePath(archivePath_, static_cast<int>(k + 1)));
            Discard();
            return kExitOutput;
        }
    }
    // These names no longer exist after the renames, and the destructor must find nothing to
    // discard.
    temps_.clear();
    if (force_) {
        // A longer set written here before would otherwise leave volumes that look like ours.
        for (int n = static_cast<int>(volumes) + 1; n <= ownedVolumes_; ++n) {
            const std::string stale = VolumePath(archivePath_, n);
            if (!StartsWithVolumeNumber(stale, n)) break;
            sys::Remove(stale);
        }
    }
    return kExitOk;
}

}  // namespace qarc
