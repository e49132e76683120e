// names.h — the reader's rules for stored names, for callers that place or show entries themselves.
// Stored names are code page 1252 with a backslash between directories.
#pragma once

#include <string>

#include "quillon_export.h"

namespace quillon {

// Where the file-name part of a stored name begins: after the last "\" or ":" in front of the first
// space. This is where an entry goes when extracted without its path.
QUILLON_API const char* FileNamePart(const char* storedName);

// The part of a stored name that the reader creates below a destination: the whole name (one leading
// backslash dropped) with keepPath, else its file-name part. Null when that part could leave the
// destination or names no file: a component of dots and spaces only ("." and ".." included), a drive
// or stream colon, a leading separator, a Windows device name (CON, NUL, COM0-9, LPT0-9 and their
// superscript forms, CONIN$, CONOUT$, CLOCK$, with any extension), or a part that is empty or ends in
// a separator. "\" and "/" both separate.
QUILLON_API const char* ExtractedPart(const char* storedName, bool keepPath);

// Null when the stored name can be extracted both with and without its path; else why not, in
// English. The one verdict on names, for a caller that checks an archive as extraction would.
QUILLON_API const char* UnextractableReason(const char* storedName);
// The same for extraction with (keepPath) or without its path only.
QUILLON_API const char* UnextractableReason(const char* storedName, bool keepPath);

// Code page 1252 to UTF-8, exact: the five unassigned bytes become their C1 code points, so the result
// converts back to the same bytes. Control characters are kept; escape them before showing them.
QUILLON_API std::string Cp1252ToUtf8(const std::string& cp1252);
// False when utf8 is not valid UTF-8 (overlong forms included) or holds a character 1252 lacks.
QUILLON_API bool Utf8ToCp1252(const std::string& utf8, std::string* cp1252);

}  // namespace quillon
