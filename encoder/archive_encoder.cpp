// archive_encoder.cpp — header, directory and the compressed stream of all entries.
#include "encoder/archive_encoder.h"

#include <algorithm>
#include <memory>

#include "encoder/bit_merger.h"
#include "encoder/bit_writer.h"
#include "encoder/match_finder.h"
#include "encoder/parser.h"
#include "encoder/range_encoder.h"
#include "encoder/token_encoder.h"

namespace encoder {

namespace {

constexpr size_t kMaxEntries = 65535;
constexpr size_t kMaxStringLength = 32767;
constexpr uint64_t kMaxEntrySize = (uint64_t(1) << 31) - 1;
// Positions in the match finder are 32-bit.
constexpr uint64_t kMaxTotalSize = 0xFFFFFF00u;
constexpr int kMinWindowBits = 9;  // below, a 259-byte match would overrun bytes the decoder has not written
constexpr int kMaxWindowBits = 21;
// Progress is reported, and long entries are parsed, in pieces of this size.
constexpr uint32_t kProgressStep = 1u << 20;

void PutLittleEndian(std::vector<uint8_t>* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out->push_back(uint8_t(value >> (8 * i)));
}

void PutCountedString(std::vector<uint8_t>* out, const std::string& text) {
    if (text.size() < 0x80) {
        out->push_back(uint8_t(text.size()));
    } else {
        out->push_back(uint8_t(0x80 | (text.size() >> 8)));
        out->push_back(uint8_t(text.size() & 0xFF));
    }
    out->insert(out->end(), text.begin(), text.end());
}

bool Check(const std::vector<Entry>& entries, const Options& options, std::string* error) {
    if (entries.size() > kMaxEntries) {
        *error = "too many entries (" + std::to_string(entries.size()) + "; at most 65535)";
        return false;
    }
    if (options.windowBits < kMinWindowBits || options.windowBits > kMaxWindowBits) {
        *error = "window bits " + std::to_string(options.windowBits) + " out of range 9..21";
        return false;
    }
    if (options.version1 != 0 && options.version2 < 90) {
        *error = "version " + std::to_string(options.version1) + "." + std::to_string(options.version2) +
                 " would be refused by the reader (a nonzero first version needs a second of 90 or more)";
        return false;
    }
    uint64_t total = 0;
    for (const Entry& entry : entries) {
        if (entry.name.size() > kMaxStringLength || entry.extra.size() > kMaxStringLength) {
            *error = "entry name or extra text longer than 32767 bytes: " + entry.name.substr(0, 64);
            return false;
        }
        if (entry.data.size() > kMaxEntrySize) {
            *error = "entry of 2 GiB or more: " + entry.name;
            return false;
        }
        total += entry.data.size();
    }
    if (total > kMaxTotalSize) {
        *error = "archive contents of 4 GiB or more";
        return false;
    }
    return true;
}

void PutDirectory(const std::vector<Entry>& entries, const Options& options, std::vector<uint8_t>* out) {
    out->push_back(0x44);
    out->push_back(0x53);
    out->push_back(options.version1);
    out->push_back(options.version2);
    PutLittleEndian(out, uint32_t(entries.size()), 2);
    out->push_back(uint8_t(options.windowBits));
    out->push_back(options.reserved);
    for (const Entry& entry : entries) {
        PutCountedString(out, entry.name);
        PutCountedString(out, entry.extra);
        PutLittleEndian(out, uint32_t(entry.data.size()), 4);
        PutLittleEndian(out, entry.dosTime, 2);
        PutLittleEndian(out, entry.dosDate, 2);
    }
}

int ChainStepsFor(Parser parser) {
    switch (parser) {
        case Parser::Greedy: return 16;
        case Parser::Lazy: return 32;
        case Parser::Optimal: return 24;
    }
    return 16;
}

void ParsePiece(Parser parser, MatchFinder& finder, const uint8_t* data, uint32_t start, uint32_t end,
                TokenEncoder& tokens) {
    switch (parser) {
        case Parser::Greedy: ParseGreedy(finder, data, start, end, tokens); return;
        case Parser::Lazy: ParseLazy(finder, data, start, end, tokens); return;
        case Parser::Optimal: ParseOptimal(finder, data, start, end, tokens); return;
    }
}

}  // namespace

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
    if (!Check(entries, options, error)) return false;
    stream->clear();
    PutDirectory(entries, options, stream);

    // One buffer of every entry's bytes: matches may copy from any earlier entry.
    std::vector<uint8_t> all;
    size_t total = 0;
    for (const Entry& entry : entries) total += entry.data.size();
    all.reserve(total);
    for (const Entry& entry : entries) all.insert(all.end(), entry.data.begin(), entry.data.end());

    uint32_t windowSize = uint32_t(1) << options.windowBits;
    BitWriter writer(stream);
    BitMerger merger(&writer);
    RangeEncoder coder(&merger);
    TokenEncoder tokens(windowSize, &coder);
    auto finder = std::make_unique<MatchFinder>(all.data(), all.size(), tokens.Reach(), options.searchSteps > 0 ? options.searchSteps : ChainStepsFor(options.parser));

    uint32_t entryStart = 0;
    for (const Entry& entry : entries) {
        uint32_t entryEnd = entryStart + uint32_t(entry.data.size());
        for (uint32_t piece = entryStart; piece < entryEnd;) {
            uint32_t pieceEnd = entryEnd - piece > kProgressStep ? piece + kProgressStep : entryEnd;
            ParsePiece(options.parser, *finder, all.data(), piece, pieceEnd, tokens);
            piece = pieceEnd;
            if (options.progress) options.progress(piece, total);
        }
        tokens.Checksum(EntryChecksum(entry.data.data(), entry.data.size()));
        entryStart = entryEnd;
    }
    coder.Finish();
    // The decoder holds the byte with its next unread bit: when the last bit it takes ends a byte, it
    // fetches one more. That byte must exist, or it would look for a volume behind the last.
    if (writer.BitCount() % 8 == 0)
        writer.PutBits(0, 8);
    else
        writer.PadToByte();
    return true;
}

bool EncodeArchive(const std::vector<Entry>& entries, const Options& options,
                   std::vector<std::vector<uint8_t>>* volumes, std::string* error) {
    std::vector<uint8_t> stream;
    if (!EncodeArchiveStream(entries, options, &stream, error)) return false;
    return CutVolumes(stream, options.maxVolumeSize, volumes, error);
}

}  // namespace encoder
