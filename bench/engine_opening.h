// engine_opening.h — an archive opened on a decoder context of the benchmark's own, for the modes that
// drive a decoding loop directly (the reference loop, the counting build, each copy of the product's
// loop): the reader core reads the header and directory, the caller decodes the entries in order.
#pragma once

#include <cstdint>
#include <string>

#include "archive/archive_session.h"
#include "archive/reader_context.h"
#include "decoder/decoder_context.h"
#include "quillon/entry_sink.h"

namespace bench {

using EntryDecode = ArchiveStatus (*)(DecoderContext&, quillon::EntrySink*, int32_t, int32_t, const char*);

class EngineOpening {
public:
    EngineOpening();
    // UTF-8 path of the first volume; ARC_OK when the header, the directory and the window are ready.
    ArchiveStatus Open(const std::string& archive);
    int32_t EntryCount() const { return session_.EntryCount(); }
    const quillon::DirectoryRecord& Entry(int32_t index) const { return session_.Entry(index); }
    // Entry index (the next in order) through decode, into sink.
    ArchiveStatus Decode(int32_t index, EntryDecode decode, quillon::EntrySink& sink);

private:
    ReaderContext context_;
    quillon::ArchiveSession session_;
};

}  // namespace bench
