// stored_name.h — whether the part of a stored name that goes behind the destination stays inside it.
#pragma once

// False for a name that could leave the destination directory: a ".." component (or one made of
// dots and spaces only, which Windows reads the same way), a drive or stream colon, or a name that
// begins with a separator, or a component that names a device on Windows (CON, NUL, COM1, ...). Both "\" and "/" count as separators; double-byte characters are stepped
// whole, so a trail byte is never taken for one.
bool IsContainedName(const char* name);

// The part of a stored name that goes below the destination: with keepPath the whole name, one
// leading backslash dropped; else its file-name part. Null when that part could leave the destination.
const char* ExtractedPartOf(const char* name, bool keepPath);
