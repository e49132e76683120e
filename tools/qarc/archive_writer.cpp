// archive_writer.cpp — create's and disc's archives through quillon::Writer.
#include "tools/qarc/archive_writer.h"

#include "format/entry_digest.h"
#include "quillon/writer.h"
#include "tools/qarc/exit_codes.h"
#include "tools/qarc/interrupt.h"
#include "tools/qarc/system_io.h"
#include "tools/qarc/text_codec.h"

namespace qarc {
namespace {

bool Exists(const std::string& path) {
    sys::FileStat st;
    return sys::LinkStat(path, &st);
}

// "out/a.q" gives "out", "a.q" gives "." and "/a.q" gives "/", the root keeping its slash.
std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// The 32 bytes of the "sha256=" field the first read put in extra.
std::vector<uint8_t> DigestBytes(const std::string& extra) {
    const std::string hex = quillon::StoredDigestOf(extra).hex;
    std::vector<uint8_t> bytes;
    // Two hex digits make a byte. An entry without a digest gives an empty vector, which
    // WriteArchive turns into a null pointer.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Hands the job's options to the writer one at a time and returns the first status that is not
// zero, leaving the rest unset.
int SetOptions(quillon::Writer& writer, const ArchiveJob& job) {
    const encoder::Options& o = job.options;
    const int parser = o.parser == encoder::Parser::Greedy ? QUILLON_PARSER_GREEDY
                       : o.parser == encoder::Parser::Lazy ? QUILLON_PARSER_LAZY
                                                           : QUILLON_PARSER_OPTIMAL;
    // The first element spells out its pair type so that the plain braces after it can take the
    // same one.
    for (const auto& option : {std::pair<int, int64_t>{QUILLON_WRITER_WINDOW_BITS, o.windowBits},
                               {QUILLON_WRITER_VOLUME_SIZE, static_cast<int64_t>(o.maxVolumeSize)},
                               {QUILLON_WRITER_VERSION1, o.version1},
                               {QUILLON_WRITER_VERSION2, o.version2},
                               {QUILLON_WRITER_RESERVED, o.reserved},
                               {QUILLON_WRITER_PARSER, parser},
                               {QUILLON_WRITER_LEVEL, o.level},
                               {QUILLON_WRITER_THREADS, o.threads},
                               {QUILLON_WRITER_MEMORY_LIMIT, static_cast<int64_t>(o.memoryLimit)},
                               {QUILLON_WRITER_REPLACE, job.force ? 1 : 0}})
        if (int status = writer.SetOption(option.first, option.second)) return status;
    return QUILLON_OK;
}

}  // namespace

std::string VolumePath(const std::string& archivePath, int number) {
    return number == 1 ? archivePath : encoder::VolumeName(archivePath, number);
}

// Stops at the first name taken. A caller that does not yet know the number of volumes can pass 1
// to check the archive path alone; later names then come up as QUILLON_FILE_IN_THE_WAY in
// WriteArchive.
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

// The writer needs the whole directory before any data: options, path, every entry, then the bytes
// in the same order, then Finish. directory must be as long as files, and written is filled only
// on success.
int WriteArchive(const ArchiveJob& job, const std::vector<InputFile>& files,
                 const std::vector<encoder::EntryHeader>& directory, std::vector<uint8_t>* buffer, Console& console,
                 ArchiveWritten* written) {
    quillon::Writer writer;
    int status = writer ? SetOptions(writer, job) : QUILLON_NO_MEMORY;
    // From here each step runs only while status is QUILLON_OK, so the first failure is the one
    // reported.
    if (status == QUILLON_OK) status = writer.ToPath(job.archive);
    for (size_t i = 0; status == QUILLON_OK && i < files.size(); ++i) {
        const std::vector<uint8_t> digest = DigestBytes(directory[i].extra);
        status = writer.AddEntrySha256(Cp1252ToUtf8(directory[i].name), directory[i].size,
                                       digest.size() == 32 ? digest.data() : nullptr, files[i].modified);
    }
    if (status == QUILLON_OK)
        status = writer.SetProgress([&console](uint64_t done, uint64_t total) {
            console.Progress("compressing", done, total);
            // False asks the writer to stop, so an interrupt is noticed while it is compressing
            // and not only between reads.
            return !InterruptRequested();
        });
    // What failed, and the exit code for it.
    auto failed = [&](int why) {
        console.EndProgress();
        // The interrupt is asked for as well as the status, since it may surface as some other
        // error. Nothing is printed: the caller has its own message for it.
        if (why == QUILLON_CANCELLED || InterruptRequested()) return static_cast<int>(kExitInterrupted);
        std::string message = writer.Error();
        // The writer's message begins with the entry's name; the user is told the path of the
        // input file instead.
        if (why == QUILLON_DIGEST_MISMATCH) {
            for (size_t i = 0; i < files.size(); ++i)
                if (message.rfind(Cp1252ToUtf8(directory[i].name) + ":", 0) == 0)
                    message = files[i].path + ": changed while it was being stored; no archive written";
            console.Error(message);
            return static_cast<int>(kExitInput);
        }
        // With force set, a name still in the way is a file the writer would not take for part of
        // the old set, so the message names an archive that may own it.
        if (why == QUILLON_FILE_IN_THE_WAY && job.force)
            message += (job.sharing.empty() ? std::string() : ": it may be one of " + job.sharing[0] + "'s, whose volumes are named alike") +
                       "; not replaced";
        // Failures to write are the output's fault and exit with kExitOutput; the others count as
        // input errors and get the archive's path in front of the message.
        const bool output = why == QUILLON_WRITE_ERROR || why == QUILLON_NO_SPACE || why == QUILLON_CANNOT_CREATE_FILE ||
                            why == QUILLON_FILE_IN_THE_WAY;
        console.Error(output ? message : job.archive + ": " + message);
        return static_cast<int>(output ? kExitOutput : kExitInput);
    };
    if (status != QUILLON_OK) return failed(status);
    // Write is not told which entry its bytes belong to, so the files must be read in the order
    // they were added.
    for (size_t i = 0; i < files.size(); ++i) {
        const int stop = ReadInput(files[i], console, buffer, [&](const uint8_t* bytes, size_t size) {
            if (InterruptRequested()) return static_cast<int>(kExitInterrupted);
            status = writer.Write(bytes, size);
            // A failed write is reported here, inside the callback, so the code that comes back as
            // stop needs no second message.
            return status == QUILLON_OK ? static_cast<int>(kExitOk) : failed(status);
        });
        // An interrupt seen in the callback returns without going through failed, which would have
        // ended the progress display.
        if (stop == kExitInterrupted) console.EndProgress();
        if (stop != kExitOk) return stop;
    }
    // Last chance to stop before the volumes are put in place; it also covers an archive without
    // files, for which the callback never runs.
    if (InterruptRequested()) return failed(QUILLON_CANCELLED);
    status = writer.Finish();
    if (status != QUILLON_OK) return failed(status);
    console.EndProgress();
    written->volumes = writer.VolumeCount();
    written->bytes = writer.ArchiveSize();
    return kExitOk;
}

}  // namespace qarc
