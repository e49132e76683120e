// reference_decoder.h — the straightforward decoding loop, symbol by symbol through DecodeSymbol and
// the bit register. Not part of the product: tests, fuzzers and the benchmark check DecodeEntry
// against it, on the same context, so the two can take turns on one archive.
#pragma once

#include <cstdint>

#include "decoder/decoder_context.h"
#include "quillon/entry_sink.h"
#include "quillon/status.h"

namespace WindowDecoder {

// DecodeEntry's bytes, statuses, notifications and final state, the slow way.
ArchiveStatus DecodeEntryReference(DecoderContext& context, quillon::EntrySink* sink, int32_t size, int32_t notifyKind,
                                   const char* entryName);

}  // namespace WindowDecoder
