// quillon.h — the reader's whole C++ interface in one include (the C one is quillon.h beside this folder).
#pragma once

#include "quillon/archive_entry.h"
#include "quillon/archive_reader.h"
#include "quillon/entry_sink.h"
#include "quillon/names.h"
#include "quillon/reader.h"
#include "quillon/status.h"
