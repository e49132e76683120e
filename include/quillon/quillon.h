// quillon.h — the reader's whole public interface in one include.
#pragma once

#include "quillon/archive_entry.h"
#include "quillon/archive_reader.h"
#include "quillon/entry_sink.h"
#include "quillon/names.h"
#include "quillon/status.h"
