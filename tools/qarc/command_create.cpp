// command_create.cpp — qarc create: scan, then read, encode and write as a stream; all volumes or none.
#include <algorithm>

#include "format/directory_bytes.h"
#include "tools/qarc/archive_writer.h"
#include "tools/qarc/commands.h"
#include "tools/qarc/exit_codes.h"
#include "tools/qarc/file_system.h"
#include "tools/qarc/input_digest.h"
#include "tools/qarc/input_scan.h"
#include "tools/qarc/interrupt.h"
#include "tools/qarc/size_text.h"
#include "tools/qarc/system_io.h"
#include "tools/qarc/text_codec.h"
#include "tools/qarc/volume_sharing.h"

namespace qarc {
namespace {

int CheckOptions(const CreateOptions& options, encoder::Options* encoderOptions, Console& console) {
    if (options.windowBits < quillon::kMinWindowBits || options.windowBits > quillon::kMaxWindowBits) {
        console.UsageError("--window-bits must be 9 to 21");
        return kExitUsage;
    }
    if (options.version1 < 0 || options.version1 > 255 || options.version2 < 0 || options.version2 > 255) {
        console.UsageError("--version1 and --version2 must be 0 to 255");
        return kExitUsage;
    }
    // The reader refuses any other combination.
    if (!quillon::IsAcceptedVersion(static_cast<unsigned>(options.version1), static_cast<unsigned>(options.version2))) {
        console.UsageError("--version2 must be 90 or more unless --version1 is 0 (the reader refuses other archives)");
        return kExitUsage;
    }
    encoderOptions->windowBits = options.windowBits;
    encoderOptions->version1 = static_cast<uint8_t>(options.version1);
    encoderOptions->version2 = static_cast<uint8_t>(options.version2);
    if (!options.volumeSize.empty()) {
        if (!ParseVolumeSize(options.volumeSize, &encoderOptions->maxVolumeSize) || encoderOptions->maxVolumeSize < 3) {
            console.UsageError("--volume-size: \"" + options.volumeSize +
                          "\" is not a size of at least 3 bytes (a number, optionally with k, m or g) "
                          "nor a medium (1.44m, 1.2m, 720k, 360k, cd650, cd700)");
            return kExitUsage;
        }
    }
    if (options.threads < 0) {
        console.UsageError("-T must be 0 (one thread per core) or more");
        return kExitUsage;
    }
    encoderOptions->threads = options.threads;
    encoderOptions->level = options.level;
    if (!ParseMemoryLimit(options.memoryLimit.empty() ? "25%" : options.memoryLimit, sys::PhysicalMemory(),
                          &encoderOptions->memoryLimit)) {
        console.Error("--memory-limit: \"" + options.memoryLimit +
                      "\" is neither a size (a number, optionally with k, m or g) nor a share of the memory (1% to 100%)");
        return kExitUsage;
    }
    if (options.parser == "greedy")
        encoderOptions->parser = encoder::Parser::Greedy;
    else if (options.parser == "lazy")
        encoderOptions->parser = encoder::Parser::Lazy;
    else if (options.parser == "optimal")
        encoderOptions->parser = encoder::Parser::Optimal;
    else if (!options.parser.empty()) {
        console.UsageError("--parser must be greedy, lazy or optimal");
        return kExitUsage;
    }
    return kExitOk;
}

// How many volumes of the set being replaced the writer takes for its own (it reads the old set the
// same way before replacing it): those a full read of it passes through. Here only for the warning
// about a volume past them. Later volumes are named after the text before the first dot only, so a file
// named like one (another set's, or an unrelated one that happens to begin with its number) is
// known to be ours only when the old stream decodes through it.
int VolumesOfTheOldSet(const CreateOptions& options) {
    uint8_t second[2] = {};
    const std::string path = VolumePath(options.archive, 2);
    // A cheap test before the full read: a second volume begins with its number in little-endian
    // order, 02 00. If the file is absent, shorter than two bytes or starts otherwise, only the
    // archive path itself counts as the old set.
    if (ReadFileStart(path, second, 2) != 2 || second[0] != 2 || second[1] != 0) return 1;
    // The test read only measures the old set. A damaged old archive is no error of this run, so
    // nothing is printed about it.
    Console silent(Verbosity::Silent);
    std::vector<int32_t> startVolumes;
    ReadOptions test;
    test.archive = options.archive;
    test.startVolumes = &startVolumes;
    // An old set that does not decode to its end proves nothing about its later volumes, so the
    // answer falls back to 1, the archive path alone.
    if (RunTest(test, silent) != kExitOk || startVolumes.empty()) return 1;
    return startVolumes.back();
}

}  // namespace

int RunCreate(const CreateOptions& options, Console& console) {
    encoder::Options encoderOptions;
    if (int bad = CheckOptions(options, &encoderOptions, console)) return bad;
    if (!options.force && CheckNothingInTheWay(options.archive, 1, console) != kExitOk) return kExitOutput;
    const std::vector<std::string> sharing = ArchivesSharingVolumeNames(options.archive);
    if (encoderOptions.maxVolumeSize > 0) {
        if (!sharing.empty() && !options.shareVolumeNames) {
            console.Error("volumes of " + options.archive + " would be named " + LaterVolumeNamesText(options.archive) +
                          ", which " + sharing[0] + " uses (--share-volume-names writes it all the same, replacing "
                          "none of that archive's volumes)");
            return kExitOutput;
        }
        if (sharing.empty() && VolumeNamesCanBeShared(options.archive))
            console.Warning("volumes of " + options.archive + " will be named " + LaterVolumeNamesText(options.archive) +
                            ", as those of any archive whose name begins the same way up to its first dot");
    }
    // Reading the inputs can take minutes; a missing directory would only be found at the first volume.
    if (int bad = CheckVolumeDirectory(options.archive, console)) return bad;

    sys::FileStat existing;
    const bool replacing = sys::Stat(options.archive, &existing);
    const int ownedVolumes = options.force && replacing ? VolumesOfTheOldSet(options) : 1;
    std::vector<InputFile> files;
    if (int bad = ScanInputs(options.inputs, replacing ? existing.device : 0, replacing ? existing.inode : 0,
                             console, &files, options.skipUnstorable))
        return bad;

    std::vector<encoder::EntryHeader> directory;
    uint64_t totalSize = 0;
    std::vector<uint8_t> buffer(size_t{1} << 18);
    if (int bad = DigestInputs(&files, options.skipUnstorable, console, &buffer, &directory)) return bad;
    for (const InputFile& file : files) totalSize += file.size;

    // Temporary volumes exist from here on: an interrupt must end the run through their removal.
    CatchInterrupts();
    ArchiveJob job;
    job.archive = options.archive;
    job.options = encoderOptions;
    job.force = options.force;
    job.sharing = sharing;
    ArchiveWritten written;
    if (int bad = WriteArchive(job, files, directory, &buffer, console, &written)) {
        if (bad != kExitInterrupted) return bad;
        console.Error("interrupted; no archive written");
        return InterruptExitCode();
    }
    WarnOfStaleVolume(options.archive, std::max(written.volumes, ownedVolumes), options.force, console);

    const uint64_t archiveBytes = written.bytes;
    const size_t volumes = static_cast<size_t>(written.volumes);
    // What list calls compressed: the stream alone, without the header, the directory and the
    // number at the start of every later volume.
    uint64_t overhead = quillon::kHeaderBytes + 2 * (volumes - 1);
    for (const encoder::EntryHeader& entry : directory)
        overhead += quillon::DirectoryRecordBytes(entry.name.size(), entry.extra.size());
    const uint64_t compressed = archiveBytes >= overhead ? archiveBytes - overhead : 0;
    for (const encoder::EntryHeader& entry : directory)
        console.Detail("stored " + Cp1252ToUtf8(entry.name) + " (" + std::to_string(entry.size) + " bytes)");
    console.Info(options.archive + ": " + Counted(directory.size(), "entry", "entries") + ", " +
                 std::to_string(totalSize) + " bytes compressed to " + std::to_string(compressed) + " (" +
                 PercentText(compressed, totalSize) + "), " + std::to_string(archiveBytes) + " bytes in " +
                 Counted(volumes, "volume", "volumes"));
    return kExitOk;
}

}  // namespace qarc
