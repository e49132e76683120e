// verdict_text.h — the statuses of quillon_status.h in words: the reader's codes and the verdicts.
#pragma once

namespace quillon {

// A short English text for every status of quillon_status.h; "unknown status" for other values.
const char* VerdictText(int status);

}  // namespace quillon
