// volume_files.cpp — volumes in exclusive temporaries, renamed into place at the end.
#include "encoder/volume_files.h"

#include <atomic>

#include "platform/utf8_file.h"
#include "format/volume_names.h"

namespace encoder {
namespace {

using quillon::FolderOf;

// The number is matched low byte first, so volume 258 must begin with the bytes 2, 1. A file that
// cannot be opened or holds fewer than two bytes counts as no match, which is what ends
// RemoveStale's loop at a gap.
bool BeginsWithVolumeNumber(const std::string& path, int number) {
    platform::OpenFailure why;
    const platform::Utf8File file = platform::OpenUtf8ForReading(path.c_str(), &why);
    if (file == platform::kNoFile) return false;
    uint8_t prefix[2] = {};
    const bool match = platform::ReadUtf8File(file, prefix, 2) == 2 && prefix[0] == (number & 0xFF) && prefix[1] == (number >> 8);
    platform::CloseUtf8File(file);
    return match;
}

// Shared by all VolumeFiles objects of the process, so two archives written at once into one
// folder draw different serials; the process number in the name keeps separate processes apart.
std::atomic<unsigned> g_serial{0};

}  // namespace

VolumeFiles::VolumeFiles(std::string firstVolume) : firstVolume_(std::move(firstVolume)) {}

VolumeFiles::~VolumeFiles() { Abandon(); }

std::string VolumeFiles::VolumePath(int number) const { return VolumeName(firstVolume_, number); }

// The result is false in every case, so a caller can record the reason and give up in one return
// statement.
bool VolumeFiles::Fail(Failure why, const std::string& message, std::string* error) {
    failure_ = why;
    *error = message;
    return false;
}

bool VolumeFiles::Failed(const platform::FileError& why, const std::string& path, std::string* error) {
    return Fail(why.kind == platform::WriteFailure::NoSpace ? Failure::NoSpace : Failure::WriteError,
                path + ": cannot write volume: " + why.text, error);
}

bool VolumeFiles::WriteVolume(int number, const uint8_t* bytes, size_t size, std::string* error) {
    if (!spilled_) {
        // Numbers must start at 1 and rise by one: with two volumes held, number 3 begins a new
        // one, while number 2 appends to the last.
        if (static_cast<size_t>(number) > held_.size()) held_.emplace_back();
        held_.back().insert(held_.back().end(), bytes, bytes + size);
        heldBytes_ += size;
        volumes_ = number;
        // The piece that crosses the limit is already in held_, so SpillHeld writes it along with
        // the rest and it must not be written again here. A total of exactly kHeldBytes still
        // stays in memory.
        return heldBytes_ <= kHeldBytes || SpillHeld(error);
    }
    return WriteToFile(number, bytes, size, error);
}

bool VolumeFiles::SpillHeld(std::string* error) {
    spilled_ = true;
    for (size_t i = 0; i < held_.size(); ++i) {
        // The last volume's temporary stays open after the loop, so later pieces of that volume
        // continue it through WriteVolume.
        if (!WriteToFile(static_cast<int>(i + 1), held_[i].data(), held_[i].size(), error)) return false;
        // Swapping with an empty vector gives the memory back at once; clear() would keep the
        // capacity until the whole spill was over.
        std::vector<uint8_t>().swap(held_[i]);
    }
    held_.clear();
    heldBytes_ = 0;
    return true;
}

bool VolumeFiles::WriteToFile(int number, const uint8_t* bytes, size_t size, std::string* error) {
    // A new number finishes the open temporary before the next is created, so one file at most is
    // open. For the first volume open_ is 0 and CloseVolume has nothing to do.
    if (number != open_ && (!CloseVolume(error) || !OpenVolume(number, error))) return false;
    platform::FileError why;
    if (platform::WriteNewFile(file_, bytes, size, &why)) return true;
    return Failed(why, VolumePath(number), error);
}

bool VolumeFiles::OpenVolume(int number, std::string* error) {
    // Temporaries go beside the volume, on the same file system, so the rename is one step.
    const std::string folder = FolderOf(VolumePath(number));
    platform::FileError why;
    // A name somebody else holds is passed over; a folder that refuses files fails at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = folder + ".qarc-" + std::to_string(platform::ThisProcessNumber()) + "-" +
                                 std::to_string(g_serial.fetch_add(1)) + "-" + std::to_string(number) + ".tmp";
        bool taken = false;
        file_ = platform::CreateNewFile(temp.c_str(), &taken, &why);
        if (file_ != platform::kNoNewFile) {
            // Volumes are opened in order from 1, which puts volume n's temporary at index n - 1,
            // where Commit looks for it.
            temps_.push_back(temp);
            open_ = number;
            volumes_ = number;
            return true;
        }
        if (!taken) break;
    }
    return Fail(Failure::CannotCreate, VolumePath(number) + ": cannot write volume: " + why.text, error);
}

bool VolumeFiles::CloseVolume(std::string* error) {
    if (file_ == platform::kNoNewFile) return true;
    platform::FileError why;
    const bool finished = platform::FinishNewFile(file_, &why);
    // Forgotten whether or not finishing worked, so that Abandon does not drop the same file a
    // second time.
    file_ = platform::kNoNewFile;
    return finished || Failed(why, VolumePath(open_), error);
}

bool VolumeFiles::CheckNames(ExistingVolumes existing, int ownedVolumes, std::string* error) {
    for (int number = 1; number <= VolumeCount(); ++number) {
        const std::string path = VolumePath(number);
        const platform::NameHolder holder = platform::WhatHoldsName(path.c_str());
        if (holder == platform::NameHolder::Nothing) continue;
        if (holder == platform::NameHolder::Directory)
            return Fail(Failure::InTheWay, path + ": a directory has the volume's name", error);
        if (existing == ExistingVolumes::Refuse) return Fail(Failure::InTheWay, path + ": already exists", error);
        // With 3 owned volumes and a new set of 5, volumes 2 and 3 may be replaced but 4 and 5
        // must be free. Volume 1 is exempt, being the archive the caller asked to replace.
        if (existing == ExistingVolumes::ReplaceOwnSet && number > 1 && number > ownedVolumes)
            return Fail(Failure::InTheWay, path + ": already exists and is not a volume of the archive being replaced", error);
    }
    return true;
}

void VolumeFiles::RemoveStale(int ownedVolumes) {
    // A longer set written here before would otherwise leave volumes that look like ours.
    for (int number = VolumeCount() + 1; number <= ownedVolumes; ++number) {
        const std::string stale = VolumePath(number);
        if (!BeginsWithVolumeNumber(stale, number)) break;
        platform::RemoveName(stale.c_str());
    }
}

bool VolumeFiles::Commit(ExistingVolumes existing, int ownedVolumes, std::string* error) {
    if (held_.empty() && !spilled_) held_.emplace_back();  // an archive that never wrote a byte: one empty volume
    // The order matters: all bytes are in finished temporaries before the names are checked, and
    // all names are checked before the first rename, so a failure in any of these steps leaves the
    // old set untouched.
    bool good = (spilled_ || SpillHeld(error)) && (!temps_.empty() || OpenVolume(1, error)) && CloseVolume(error) &&
                CheckNames(existing, ownedVolumes, error);
    for (int number = VolumeCount(); good && number >= 1; --number) {
        if (platform::ReplaceName(temps_[number - 1].c_str(), VolumePath(number).c_str())) continue;
        good = Fail(Failure::WriteError, VolumePath(number) + ": cannot write volume: cannot give it its name", error);
        // The later volumes already renamed are the new set's, which cannot stand without its first
        // volume: they go, and the old first volume stays.
        for (int renamed = number + 1; renamed <= VolumeCount(); ++renamed) {
            platform::RemoveName(VolumePath(renamed).c_str());
            // This temporary no longer exists under its old name, so the blank entry makes Abandon
            // skip it.
            temps_[renamed - 1].clear();
        }
    }
    if (!good) {
        Abandon();
        return false;
    }
    // The temporaries now carry the volumes' names; with the list empty, the destructor's Abandon
    // has nothing to remove.
    temps_.clear();
    committed_ = true;
    if (existing == ExistingVolumes::ReplaceOwnSet) RemoveStale(ownedVolumes);
    return true;
}

void VolumeFiles::Abandon() {
    platform::DropNewFile(file_);
    file_ = platform::kNoNewFile;
    open_ = 0;
    for (const std::string& temp : temps_)
        if (!temp.empty()) platform::RemoveName(temp.c_str());
    temps_.clear();
    held_.clear();
    heldBytes_ = 0;
    // After a successful Commit the count stays, so VolumeCount still answers for the finished
    // archive.
    if (!committed_) volumes_ = 0;
}

}  // namespace encoder
