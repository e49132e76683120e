// make_disc.cpp — writes a setup disc for the launcher into the current directory, with the encoder:
// setup.q (the installer and more files), libs.q (runlib.dll, langlib.dll) and tables.q
// (places.dat). Used by the demo and by the end-to-end tests.
//
//   make_disc INSTALLER [--disk1] [--volume-size N] [--damage ARCHIVE] [--omit ARCHIVE] [--big [MB]]
//             [--installer-name NAME]
//
// INSTALLER    the program stored as install.exe (or NAME, e.g. INSTALL.EXE)
// --disk1      put the archives in the subfolder Disk1
// --volume-size N  cut setup.q into volumes of N bytes (setup.q, setup.002, ...)
// --damage A   flip bits in the middle of archive A's last volume (its data no longer check)
// --omit A     leave archive A out
// --big [MB]   add MB megabytes of text (default 6) to setup.q, so that unpacking takes a moment
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "encoder/archive_encoder.h"
#include "format/dos_time.h"

namespace {

using quillon::DosDate;
using quillon::DosTime;

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Each 64-byte stretch is 40 bytes of the repeated name and then 24 pseudo-random ones, so the
// data mix repeats with noise. The name is indexed by i itself and not by the place in the
// stretch: with "runlib", byte 64 is name[64 % 6], an 'i'. The fixed seed gives the same bytes on
// every run. The name must not be empty, since its length is a divisor.
std::vector<uint8_t> Library(const char* name, size_t size) {
    std::vector<uint8_t> data(size);
    uint32_t state = 0x9E3779B9u;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        // The noise is the top byte of the state, because the low bits of a generator modulo a
        // power of two repeat after short periods.
        data[i] = static_cast<uint8_t>(i % 64 < 40 ? name[i % std::strlen(name)] : state >> 24);
    }
    return data;
}

// Whole words are added until size is reached, so the result can run past it: from size - 1,
// "ficheros" with ".\r\n" adds 11 bytes and ends at size + 10. A size of 0 gives no bytes.
std::vector<uint8_t> BigText(size_t size) {
    static const char* words[] = {"Tandeo", "instala", "los", "ficheros", "del", "disco", "en", "su", "sistema", "y"};
    std::string text;
    uint32_t state = 12345;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text += words[(state >> 16) % 10];
        text += (state >> 8) % 13 == 0 ? ".\r\n" : " ";
    }
    return Bytes(text);
}

// The data come by value and are moved into the entry, so a temporary is not copied again, while a
// named vector such as the installer's stays intact in the caller.
encoder::Entry MakeEntry(const std::string& name, std::vector<uint8_t> data, uint16_t date, uint16_t time) {
    encoder::Entry entry;
    entry.name = name;
    entry.data = std::move(data);
    entry.dosDate = date;
    entry.dosTime = time;
    return entry;
}

bool Write(const std::string& path, const std::vector<encoder::Entry>& entries, uint64_t volumeSize) {
    encoder::Options options;
    options.maxVolumeSize = volumeSize;
    options.parser = encoder::Parser::Greedy;
    std::vector<std::vector<uint8_t>> volumes;
    std::string error;
    // The volumes are written only if encoding succeeded; whichever step fails leaves its message
    // in error.
    if (!encoder::EncodeArchive(entries, options, &volumes, &error) || !encoder::WriteVolumes(path, volumes, &error)) {
        std::fprintf(stderr, "make_disc: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// Changes eight bytes from the middle on, in place and without altering the file's length. XOR
// with a non-zero constant changes every byte it touches, and a second pass over the same file
// would restore it.
bool Damage(const std::string& path) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!file) return false;
    file.seekg(0, std::ios::end);
    std::streamoff size = file.tellg();
    // At the minimum of 32 bytes the loop changes bytes 16 to 23, well inside the file. A failed
    // tellg gives -1 and is refused here too.
    if (size < 32) return false;
    for (std::streamoff at = size / 2; at < size / 2 + 8; ++at) {
        file.seekg(at);
        char byte = 0;
        file.get(byte);
        // Reading moved the position on by one, and a file stream needs a seek between a read and
        // a write, so this both returns to the byte and allows the put.
        file.seekp(at);
        file.put(static_cast<char>(byte ^ 0x5A));
    }
    return static_cast<bool>(file);
}

const char kUsage[] =
    "usage: make_disc INSTALLER [--disk1] [--volume-size N] [--damage ARCHIVE] [--omit ARCHIVE] [--big [MB]]\n"
    "                 [--installer-name NAME]\n"
    "Writes setup.q, libs.q and tables.q for the launcher into the current directory (or its Disk1).\n"
    "  INSTALLER            the program stored as install.exe (or NAME)\n"
    "  --disk1              put the archives in the subfolder Disk1\n"
    "  --volume-size N      cut setup.q into volumes of N bytes (setup.q, setup.002, ...)\n"
    "  --damage ARCHIVE     flip bits in the middle of that archive's last volume\n"
    "  --omit ARCHIVE       leave that archive out\n"
    "  --big [MB]           add MB megabytes of text (default 6) to setup.q\n"
    "  --installer-name NAME  store the installer under NAME (e.g. INSTALL.EXE)\n";

// Returns 2 for main to pass on as the exit status, which keeps wrong arguments apart from
// failures on files, which give 1.
int UsageError(const std::string& what) {
    std::fprintf(stderr, "make_disc: %s\n%s", what.c_str(), kUsage);
    return 2;
}

// A whole decimal number of at least min; false for anything else.
bool ParseCount(const char* text, uint64_t min, uint64_t* value) {
    char* end = nullptr;
    // strtoull alone would skip leading spaces and accept a sign, turning "-1" into a huge number.
    if (*text < '0' || *text > '9') return false;
    *value = std::strtoull(text, &end, 10);
    // Text after the digits, as in "12k", leaves end short of the terminator. By now *value is
    // overwritten even when the answer is false, so a caller must not go on with it.
    return *end == '\0' && *value >= min;
}

}  // namespace

// All arguments are checked and the installer is read before anything is created, so a usage error
// leaves the directory as it was.
int main(int argc, char** argv) {
    std::string installerPath, folder, damaged, omitted, installerName = "install.exe";
    uint64_t volumeSize = 0;
    uint64_t bigMegabytes = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (option == "--disk1") {
            folder = "Disk1/";
        } else if (option == "--big") {
            bigMegabytes = 6;
            // The number is optional: a following argument that starts with '-' is left for the
            // next round and 6 stays. Anything else is consumed as the number, so an INSTALLER
            // placed directly after a bare --big is a usage error.
            if (hasValue && argv[i + 1][0] != '-' && !ParseCount(argv[++i], 1, &bigMegabytes))
                return UsageError("--big takes a number of megabytes");
        } else if (option == "--volume-size" || option == "--damage" || option == "--omit" ||
                   option == "--installer-name") {
            // Here the next argument is taken whatever it looks like, even if it starts with '-'.
            if (!hasValue) return UsageError(option + " needs a value");
            const char* value = argv[++i];
            if (option == "--volume-size" && !ParseCount(value, 3, &volumeSize))
                return UsageError("--volume-size takes a number of bytes, 3 or more");
            if (option == "--damage") damaged = value;
            if (option == "--omit") omitted = value;
            if (option == "--installer-name") installerName = value;
        } else if (!option.empty() && option[0] == '-') {
            return UsageError("unknown option " + option);
        } else if (installerPath.empty()) {
            installerPath = option;
        } else {
            return UsageError("one INSTALLER only: " + option);
        }
    }
    if (installerPath.empty()) return UsageError("INSTALLER is required");
    std::ifstream installerFile(installerPath, std::ios::binary);
    std::vector<uint8_t> installer((std::istreambuf_iterator<char>(installerFile)), std::istreambuf_iterator<char>());
    // A file that could not be opened also reads as no bytes, so this one test covers both a
    // missing and an empty installer.
    if (installer.empty()) {
        std::fprintf(stderr, "make_disc: cannot read %s\n", installerPath.c_str());
        return 1;
    }
    // The result is not used: mkdir also fails when Disk1 already exists, and the run then carries
    // on into it.
    if (!folder.empty()) std::system("mkdir Disk1");

    // The seconds in all these times are even because the DOS time format counts in steps of two.
    std::vector<encoder::Entry> setup = {
        MakeEntry("readme.txt", Bytes("Tandeo 95\r\nDisco de instalacion.\r\n"), DosDate(1995, 6, 1), DosTime(11, 0, 0)),
        MakeEntry(installerName, installer, DosDate(1995, 6, 1), DosTime(12, 0, 0)),
        MakeEntry("SETUP\\setup.dat", Library("setup data", 3000), DosDate(1995, 6, 2), DosTime(8, 15, 30)),
    };
    // The shift by 20 turns megabytes into bytes: 6 becomes 6291456.
    if (bigMegabytes > 0)
        setup.push_back(MakeEntry("manual.txt", BigText(static_cast<size_t>(bigMegabytes) << 20), DosDate(1995, 6, 3),
                                  DosTime(9, 0, 0)));
    // The demo installer opens these two as runlib.dll and langlib.dll, so the first is stored in
    // a different case from the one it is asked for.
    std::vector<encoder::Entry> libs = {
        MakeEntry("RunLib.DLL", Library("runlib", 20000), DosDate(1995, 8, 24), DosTime(13, 30, 10)),
        MakeEntry("langlib.dll", Library("langlib", 12000), DosDate(1995, 8, 24), DosTime(13, 31, 0)),
    };
    std::vector<encoder::Entry> tables = {
        MakeEntry("places.dat", Bytes("Madrid;Sevilla;Valencia;Bilbao\r\n"), DosDate(1996, 1, 15), DosTime(17, 45, 58)),
    };
    // The table only points at the three vectors above, which must outlive it. Just setup.q gets
    // the requested volume size.
    struct Archive {
        const char* name;
        const std::vector<encoder::Entry>* entries;
        uint64_t volumeSize;
    } archives[] = {{"setup.q", &setup, volumeSize}, {"libs.q", &libs, 0}, {"tables.q", &tables, 0}};
    for (const Archive& archive : archives) {
        // Compared without the folder, so "setup.q" matches with --disk1 too. An archive both
        // omitted and damaged is simply left out.
        if (omitted == archive.name) continue;
        std::string path = folder + archive.name;
        if (!Write(path, *archive.entries, archive.volumeSize)) return 1;
        if (damaged == archive.name) {
            std::string last = path;
            // Tries volume names from 2 up until one does not open. With setup.q, setup.002 and
            // setup.003 present, last ends as setup.003; for an uncut archive it stays the first
            // file.
            for (int number = 2; ; ++number) {
                std::string next = encoder::VolumeName(path, number);
                if (!std::ifstream(next)) break;
                last = next;
            }
            if (!Damage(last)) return 1;
        }
    }
    return 0;
}
