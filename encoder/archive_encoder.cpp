// archive_encoder.cpp — whole archives in memory, through the stream encoder.
#include "encoder/archive_encoder.h"

#include "encoder/stream_encoder.h"

namespace encoder {

// Each byte is XORed into the low half, then the 16-bit value turns left one bit, so byte order
// matters. Bytes 80 01 give 0x0100, then 0x0101 turned to 0x0202; no bytes give 0.
uint16_t EntryChecksum(const uint8_t* data, size_t size) {
    uint16_t checksum = 0;
    for (size_t i = 0; i < size; ++i) {
        checksum = uint16_t(checksum ^ data[i]);
        checksum = uint16_t((checksum << 1) | (checksum >> 15));
    }
    return checksum;
}

bool EncodeArchiveStream(const std::vector<Entry>& entries, const Options& options, std::vector<uint8_t>* stream,
                         std::string* error) {
    stream->clear();
    std::vector<EntryHeader> directory;
    directory.reserve(entries.size());
    // Begin takes every name and size before any data, so the entries below must follow in this
    // same order.
    for (const Entry& entry : entries)
        directory.push_back({entry.name, entry.extra, entry.data.size(), entry.dosTime, entry.dosDate});
    StreamEncoder encoder(options, [stream](const uint8_t* bytes, size_t size, std::string*) {
        stream->insert(stream->end(), bytes, bytes + size);
        return true;
    });
    if (!encoder.Begin(directory, error)) return false;
    for (const Entry& entry : entries) {
        // An empty entry still gets its Append and EndEntry, keeping the calls in step with the
        // directory.
        if (!encoder.Append(entry.data.data(), entry.data.size(), error) || !encoder.EndEntry(error)) return false;
    }
    return encoder.Finish(error);
}

bool EncodeArchive(const std::vector<Entry>& entries, const Options& options,
                   std::vector<std::vector<uint8_t>>* volumes, std::string* error) {
    std::vector<uint8_t> stream;
    // On failure here volumes is left as it was.
    if (!EncodeArchiveStream(entries, options, &stream, error)) return false;
    return CutVolumes(stream, options.maxVolumeSize, volumes, error);
}

}  // namespace encoder
