// window_decoder.h — the LZ window decoder: turns symbols into entry bytes, flushes them in runs of
// nearly a window, and checks each entry's 16-bit checksum.
#pragma once

#include <cstdint>

#include "decoder/decoder_context.h"
#include "quillon/entry_sink.h"
#include "quillon/status.h"

namespace WindowDecoder {

// In salvage (DecoderContext::salvage) no more than this many decoded bytes wait in the window: on a
// failure of the input or damage found, everything decoded before them has reached the sink. A
// flush is made only while the input has not failed, so every byte flushed came from real input.
constexpr int32_t kSalvageFlushBytes = 16 * 1024;

// Builds the tables, resets the range decoder and the nine models, allocates the window. The result
// is in Status(): the byte source's status, ARC_BAD_DATA for a window size that cannot be decoded
// (no window then), or ARC_NO_MEMORY when the window could not be allocated.
void Init(DecoderContext& context, int32_t windowBits);
void Free(DecoderContext& context);
ArchiveStatus Status(const DecoderContext& context);

// Decodes the next entry of the context's stream into sink (null: decoded and checked only); notifyKind is passed to
// the flush notifications; entryName to every notification. Never writes outside the window; without
// one (Init refused or failed) it returns Status() and notifies nothing.
ArchiveStatus DecodeEntry(DecoderContext& context, quillon::EntrySink* sink, int32_t size, int32_t notifyKind, const char* entryName);

// DecodeEntry is one loop built twice: for the processor family's baseline, and, on x86 with GCC or
// Clang, for processors with AVX2, BMI1, BMI2 and LZCNT, which it takes wherever the processor has
// them (10-20% faster there). Both give exactly the same results; tests run each.
ArchiveStatus DecodeEntryBaseline(DecoderContext& context, quillon::EntrySink* sink, int32_t size, int32_t notifyKind, const char* entryName);
// The baseline's where HasAvx2Loop() is false.
ArchiveStatus DecodeEntryAvx2(DecoderContext& context, quillon::EntrySink* sink, int32_t size, int32_t notifyKind, const char* entryName);
bool HasAvx2Loop();

}  // namespace WindowDecoder
