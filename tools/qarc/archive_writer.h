// archive_writer.h — create's and disc's archives written through the library's writer
// (quillon_writer.h), which puts the volumes on disk all together or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "encoder/archive_encoder.h"
#include "encoder/stream_encoder.h"
#include "tools/qarc/console.h"
#include "tools/qarc/input_scan.h"

namespace qarc {

// Path of volume number (1 = the archive path itself), by the reader's naming rule.
std::string VolumePath(const std::string& archivePath, int number);

// kExitOutput, after a message, when one of the first volumeCount volume names is taken.
int CheckNothingInTheWay(const std::string& archivePath, size_t volumeCount, Console& console);

// kExitOutput, after a message, when archivePath's directory is missing or no directory. Looked at
// without creating anything: a file made to try it would be left behind by a signal.
int CheckVolumeDirectory(const std::string& archivePath, Console& console);

struct ArchiveJob {
    std::string archive;     // the first volume's path
    encoder::Options options;  // everything but progress, which goes to the console
    // Replace the archive of that name: its first volume, and the later volumes a read of it passes
    // through (the writer's QUILLON_WRITER_REPLACE). Without it any file at a volume's name fails.
    bool force = false;
    std::vector<std::string> sharing;  // archives whose volumes are named as ours, for the messages
};

struct ArchiveWritten {
    int volumes = 0;
    uint64_t bytes = 0;  // volume numbers included
};

// Reads files (directory[i] is files[i]'s entry, its extra string carrying the digest the first
// read found) into the writer and finishes the archive. A file that changed since that read, an
// interrupt, a volume that cannot be written or a name in the way leaves no volume behind and every
// old one as it was. kExitOk, kExitInput (a file, or an archive the format cannot hold) or kExitOutput,
// each after its message, or kExitInterrupted without one.
int WriteArchive(const ArchiveJob& job, const std::vector<InputFile>& files,
                 const std::vector<encoder::EntryHeader>& directory, std::vector<uint8_t>* buffer, Console& console,
                 ArchiveWritten* written);

}  // namespace qarc
