// stored_name.h — whether the part of a stored name that goes behind the destination stays inside it.
#pragma once

// False for a name that could leave the destination directory: a ".." component (or one made of
// dots and spaces only, "." included, which Windows reads the same way), a drive or stream colon,
// a name that begins with a separator, or a component that names a device on Windows (CON, NUL,
// COM1, COM0, COM¹, CONIN$, CLOCK$, ...). Both "\" and "/" count as separators; double-byte characters are stepped
// whole, so a trail byte is never taken for one.
bool IsContainedName(const char* name);

// The part of a stored name that goes below the destination: with keepPath the whole name, one
// leading backslash dropped; else its file-name part. Null when that part could leave the destination
// or names no file (empty, or ending in a separator).
const char* ExtractedPartOf(const char* name, bool keepPath);
// The two rules for an entry extracted without its directories: the file-name part (what
// GetFileNamePart gives: after the last separator in front of the first space), which the
// compatibility reader keeps, and the last component (after the last "\" or "/"), which the C
// interface's QUILLON_JUNK_PATHS writes.
const char* LastComponentOf(const char* name);
// ExtractedPartOf without the path, by the last component.
const char* ExtractedLastComponentOf(const char* name);
// Why a stored name cannot be extracted both with and without its path (or, given keepPath, that
// way), or null when it can.
const char* UnextractableReason(const char* name);
const char* UnextractableReason(const char* name, bool keepPath);
