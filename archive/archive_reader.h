// archive_reader.h — the reader object; its interface is public (quillon/archive_reader.h).
#pragma once

#include "quillon/archive_reader.h"
