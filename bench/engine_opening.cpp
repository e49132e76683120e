// engine_opening.cpp — the benchmark's own engine: notifications answered as nobody's (never retry,
// never cancel), so that only the loop is timed.
#include "bench/engine_opening.h"

namespace bench {
namespace {

int32_t NoRetry(void*, int32_t, void*) { return 0; }
void Ignore(void*, int32_t, const char*) {}
int32_t GoOn(void*, int32_t, int32_t) { return 1; }

DecoderHooks Quiet() {
    DecoderHooks hooks;
    hooks.error = NoRetry;
    hooks.status = Ignore;
    hooks.progress = GoOn;
    return hooks;
}

}  // namespace

EngineOpening::EngineOpening() : session_(context_, Quiet()) {}

ArchiveStatus EngineOpening::Open(const std::string& archive) { return session_.OpenUtf8(archive.c_str()); }

ArchiveStatus EngineOpening::Decode(int32_t index, EntryDecode decode, quillon::EntrySink& sink) {
    const quillon::DirectoryRecord& entry = session_.Entry(index);
    return decode(context_.decoder, &sink, entry.size, NOTIFY_EXTRACTING, entry.name.c_str());
}

}  // namespace bench
