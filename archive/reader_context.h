// reader_context.h — one reader's engine: a decoder context and the volume stream that feeds it.
// Any number may live at once, each driven by one thread at a time.
#pragma once

#include "archive/volume_stream.h"
#include "decoder/decoder_context.h"

struct ReaderContext {
    DecoderContext decoder;
    VolumeStream stream{decoder};
};

// The compatibility layer's one context: the engine behind CArchiveReader (whichever reader is
// current), whose notifications go to the process-wide hooks. Made on first use and never
// destroyed, so a reader that outlives static destruction still finds it.
ReaderContext& ProcessReaderContext();
