// extract.cpp — the reader library from the outside: lists an archive, then writes every entry twice,
// once through a sink of the program's own (ENTRY.sink files below DEST) and once through Extract.
//   quillon_extract ARCHIVE DEST
#include <cstdio>
#include <string>

#include <quillon/quillon.h>

namespace {

// Collects an entry in a file of the program's choosing; a real program would keep it apart until
// the call returned ARC_OK, as this one does by writing to a name of its own.
class FileSink final : public quillon::EntrySink {
public:
    explicit FileSink(std::FILE* file) : file_(file) {}
    bool Write(const uint8_t* bytes, size_t count) override { return std::fwrite(bytes, 1, count, file_) == count; }

private:
    std::FILE* file_;
};

int Fail(const CArchiveReader& reader, const char* what) {
    const quillon::ArchiveFailure& failure = reader.LastFailure();
    std::fprintf(stderr, "quillon_extract: %s: %s (entry %d, volume %s)\n", what, ArchiveStatusText(failure.status),
                 static_cast<int>(failure.entry), failure.volumePath.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillon_extract ARCHIVE DEST\n");
        return 2;
    }
    const std::string dest = argv[2];
    {
        CArchiveReader reader;
        if (reader.Open(argv[1]) != ARC_OK) return Fail(reader, "open");
        const quillon::ArchiveLayout layout = reader.Layout();
        std::printf("%d entries, window 2^%d\n", static_cast<int>(layout.entryCount), layout.windowBits & 31);
        for (int32_t i = 0; i < layout.entryCount; ++i) {
            ArchiveEntry entry;
            reader.GetEntry(i, &entry);
            const char* part = quillon::ExtractedPart(entry.name, false);
            if (part == nullptr) continue;
            const std::string path = dest + "/" + quillon::Cp1252ToUtf8(part) + ".sink";
            std::FILE* file = std::fopen(path.c_str(), "wb");
            if (file == nullptr) return Fail(reader, "create");
            FileSink sink(file);
            const ArchiveStatus status = reader.ExtractTo(i, sink);
            std::fclose(file);
            if (status != ARC_OK) {
                std::remove(path.c_str());
                return Fail(reader, "decode");
            }
            std::printf("%s\n", quillon::Cp1252ToUtf8(entry.name).c_str());
        }
        reader.Close();
    }
    CArchiveReader reader;
    if (reader.Open(argv[1]) != ARC_OK) return Fail(reader, "open");
    if (reader.Extract(-1, dest.c_str(), 0) != ARC_OK) return Fail(reader, "extract");
    reader.Close();
    return 0;
}
