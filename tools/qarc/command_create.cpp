// command_create.cpp — qarc create: scan, read, encode, write all volumes or none.
#include <sys/stat.h>

#include "encoder/archive_encoder.h"
#include "tools/qarc/archive_writer.h"
#include "tools/qarc/digest.h"
#include "tools/qarc/commands.h"
#include "tools/qarc/exit_codes.h"
#include "tools/qarc/input_scan.h"
#include "tools/qarc/size_text.h"
#include "tools/qarc/text_codec.h"

namespace qarc {
namespace {

int CheckOptions(const CreateOptions& options, encoder::Options* encoderOptions, Console& console) {
    if (options.windowBits < 9 || options.windowBits > 21) {
        console.Error("--window-bits must be 9 to 21");
        return kExitUsage;
    }
    if (options.version1 < 0 || options.version1 > 255 || options.version2 < 0 || options.version2 > 255) {
        console.Error("--version1 and --version2 must be 0 to 255");
        return kExitUsage;
    }
    // The reader refuses any other combination.
    if (options.version1 != 0 && options.version2 < 90) {
        console.Error("--version2 must be 90 or more unless --version1 is 0 (the reader refuses other archives)");
        return kExitUsage;
    }
    encoderOptions->windowBits = options.windowBits;
    encoderOptions->version1 = static_cast<uint8_t>(options.version1);
    encoderOptions->version2 = static_cast<uint8_t>(options.version2);
    if (!options.volumeSize.empty()) {
        if (!ParseByteSize(options.volumeSize, &encoderOptions->maxVolumeSize) || encoderOptions->maxVolumeSize < 3) {
            console.Error("--volume-size: \"" + options.volumeSize +
                          "\" is not a size of at least 3 bytes (a number, optionally with k, m or g)");
            return kExitUsage;
        }
    }
    if (options.parser == "greedy")
        encoderOptions->parser = encoder::Parser::Greedy;
    else if (options.parser == "lazy")
        encoderOptions->parser = encoder::Parser::Lazy;
    else if (options.parser == "optimal")
        encoderOptions->parser = encoder::Parser::Optimal;
    else if (!options.parser.empty()) {
        console.Error("--parser must be greedy, lazy or optimal");
        return kExitUsage;
    }
    return kExitOk;
}

}  // namespace

int RunCreate(const CreateOptions& options, Console& console) {
    encoder::Options encoderOptions;
    if (int bad = CheckOptions(options, &encoderOptions, console)) return bad;
    if (!options.force && CheckNothingInTheWay(options.archive, 1, console) != kExitOk) return kExitOutput;

    struct stat existing {};
    const bool replacing = stat(options.archive.c_str(), &existing) == 0;
    std::vector<InputFile> files;
    if (int bad = ScanInputs(options.inputs, replacing ? existing.st_dev : 0, replacing ? existing.st_ino : 0,
                             console, &files))
        return bad;

    std::vector<encoder::Entry> entries(files.size());
    uint64_t totalSize = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        if (int bad = LoadInput(files[i], console, &entries[i])) return bad;
        entries[i].extra = DigestExtraOf(entries[i].data);
        totalSize += entries[i].data.size();
    }

    encoderOptions.progress = [&console](uint64_t done, uint64_t total) { console.Progress("compressing", done, total); };
    std::vector<std::vector<uint8_t>> volumes;
    std::string error;
    const bool encoded = encoder::EncodeArchive(entries, encoderOptions, &volumes, &error);
    console.EndProgress();
    if (!encoded) {
        console.Error(options.archive + ": " + error);
        return kExitInput;
    }
    if (int bad = WriteArchive(options.archive, volumes, options.force, console)) return bad;

    uint64_t archiveBytes = 0;
    for (const auto& volume : volumes) archiveBytes += volume.size();
    for (size_t i = 0; i < entries.size(); ++i)
        console.Detail("stored " + Cp1252ToUtf8(entries[i].name) + " (" + std::to_string(entries[i].data.size()) + " bytes)");
    console.Info(options.archive + ": " + std::to_string(entries.size()) + (entries.size() == 1 ? " entry, " : " entries, ") +
                 std::to_string(totalSize) + " bytes in " + std::to_string(archiveBytes) + " (" +
                 PercentText(archiveBytes, totalSize) + "), " + std::to_string(volumes.size()) +
                 (volumes.size() == 1 ? " volume" : " volumes"));
    return kExitOk;
}

}  // namespace qarc
