// command_list.cpp — qarc list: the directory, its totals and, where the volumes are all here, the
// compressed share. The stream is one for all entries, so there is no share per entry.
#include <cinttypes>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include "tools/qarc/archive_writer.h"
#include "tools/qarc/commands.h"
#include "tools/qarc/dos_time.h"
#include "tools/qarc/exit_codes.h"
#include "tools/qarc/reader_session.h"
#include "tools/qarc/size_text.h"
#include "tools/qarc/text_codec.h"

namespace qarc {
namespace {

struct VolumeSet {
    int count = 0;
    uint64_t bytes = 0;  // all volume files, their numbers included
    uint64_t firstSize = 0, lastSize = 0;
    // The volumes of a set are cut to one size and only the last is shorter: a set that ends in a
    // full volume may go on in volumes that are not here.
    bool LooksComplete() const { return count == 1 || (count > 1 && lastSize < firstSize); }
};

// The volumes that follow one another on disk, each beginning with its number. The last one found
// is taken as the end of the set: the directory does not say how many there are.
VolumeSet FindVolumes(const std::string& archivePath) {
    VolumeSet set;
    for (int n = 1; n <= 65535; ++n) {
        const std::string path = VolumePath(archivePath, n);
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) break;
        struct stat st;
        uint8_t prefix[2];
        const bool belongs = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                             (n == 1 || (read(fd, prefix, 2) == 2 && prefix[0] == (n & 0xFF) && prefix[1] == (n >> 8)));
        close(fd);
        if (!belongs) break;
        set.count = n;
        set.bytes += static_cast<uint64_t>(st.st_size);
        if (n == 1) set.firstSize = static_cast<uint64_t>(st.st_size);
        set.lastSize = static_cast<uint64_t>(st.st_size);
    }
    return set;
}

uint64_t CountedStringBytes(size_t length) { return (length < 0x80 ? 1 : 2) + length; }

uint64_t HeaderAndDirectoryBytes(const std::vector<EntryInfo>& entries) {
    uint64_t bytes = 8;
    for (const EntryInfo& e : entries) bytes += CountedStringBytes(e.name.size()) + CountedStringBytes(e.extra.size()) + 8;
    return bytes;
}

}  // namespace

int RunList(const ListOptions& options, Console& console) {
    QarcReader reader(options.archive, console);
    if (int bad = reader.OpenAndRead()) return bad;
    const std::vector<EntryInfo>& entries = reader.entries();
    uint64_t totalSize = 0;
    for (const EntryInfo& e : entries) totalSize += e.size;
    const VolumeSet volumes = FindVolumes(options.archive);
    const uint64_t overhead = HeaderAndDirectoryBytes(entries) + 2 * static_cast<uint64_t>(volumes.count > 0 ? volumes.count - 1 : 0);
    const bool compressedKnown = volumes.LooksComplete() && volumes.bytes >= overhead;
    const uint64_t compressed = compressedKnown ? volumes.bytes - overhead : 0;

    if (options.json) {
        nlohmann::ordered_json out;
        out["archive"] = options.archive;
        out["version1"] = reader.m_version1;
        out["version2"] = reader.m_version2;
        out["windowBits"] = reader.m_windowBits;
        out["volumes"] = volumes.count;
        out["entries"] = nlohmann::ordered_json::array();
        for (const EntryInfo& e : entries) {
            nlohmann::ordered_json item;
            item["name"] = Cp1252ToUtf8(e.name);
            item["size"] = e.size;
            item["date"] = DosDateText(e.dosDate);
            item["time"] = DosTimeText(e.dosTime);
            item["dosDate"] = e.dosDate;
            item["dosTime"] = e.dosTime;
            if (!e.extra.empty()) item["extra"] = Cp1252ToUtf8(e.extra);
            out["entries"].push_back(item);
        }
        out["totalSize"] = totalSize;
        out["archiveBytes"] = volumes.bytes;
        if (compressedKnown)
            out["compressedSize"] = compressed;
        else
            out["compressedSize"] = nullptr;
        std::printf("%s\n", out.dump(2).c_str());
        return kExitOk;
    }

    const bool quiet = console.verbosity() == Verbosity::Quiet;
    if (!quiet) {
        std::printf("Archive: %s\n", Printable(options.archive).c_str());
        std::printf("      Size  Date        Time      Name\n");
        std::printf("----------  ----------  --------  ----\n");
    }
    for (const EntryInfo& e : entries)
        std::printf("%10" PRIu32 "  %s  %s  %s\n", e.size, DosDateText(e.dosDate).c_str(), DosTimeText(e.dosTime).c_str(),
                    Printable(Cp1252ToUtf8(e.name)).c_str());
    if (!quiet) {
        std::printf("----------                        ----\n");
        std::printf("%10" PRIu64 "                        %zu %s\n", totalSize, entries.size(),
                    entries.size() == 1 ? "entry" : "entries");
        if (compressedKnown)
            std::printf("Compressed: %" PRIu64 " bytes (%s of size) in %d %s, window 2^%d\n", compressed,
                        PercentText(compressed, totalSize).c_str(), volumes.count,
                        volumes.count == 1 ? "volume" : "volumes", reader.m_windowBits & 31);
        else
            std::printf("Compressed: unknown (volumes missing), window 2^%d\n", reader.m_windowBits & 31);
    }
    return kExitOk;
}

}  // namespace qarc
