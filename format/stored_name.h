// stored_name.h — the parts of a stored name, and whether a part stays inside the destination.
// Stored names are code page 1252 with "\" between directories; every walk steps by characters
// through a CharStep, so the reader can hand in the ANSI code page's double-byte steps.
#pragma once

#include <string>

#include "format/volume_names.h"

namespace quillon {

// Where an entry goes when extracted without its path: after the last "\" or ":" in front of the
// first space, so "MY DIR\FILE.DLL" is kept whole.
const char* StoredFileNamePart(const char* name, CharStep step = NextByte);
// After the last "\" or "/", whatever spaces stand before it: the name a system that splits at every
// separator gives the file ("MY DIR\FILE.DLL" gives "FILE.DLL").
const char* LastComponentOf(const char* name, CharStep step = NextByte);

// A component such as ".", "..", ". ." or "... ": Windows trims trailing dots and spaces, so each of
// these means the directory itself or its parent, never a file of its own.
bool IsDotsComponent(const char* begin, const char* end);
// Names Windows gives to devices in every directory and with any extension (CON, NUL, COM0-9,
// LPT0-9 and their superscript digits, CONIN$, CONOUT$, CLOCK$).
bool IsDeviceComponent(const char* begin, const char* end);

// False for a name that could leave the destination directory: a ".." component (or one made of
// dots and spaces only, "." included), a drive or stream colon, a name that begins with a separator,
// or a component that names a device on Windows. Both "\" and "/" count as separators.
bool IsContainedName(const char* name, CharStep step = NextByte);

// The writer's rule: null when name (code page 1252, "\\" between directories) may be stored, else why
// not, in English. It refuses more than the reader does, so that every name it lets through is one
// the reader extracts, with and without its path, on Windows as on POSIX systems: empty names and
// components, a leading separator or a drive or stream colon, "/" (a second separator to Windows),
// C0 and C1 control characters (DEL and the five bytes code page 1252 leaves unassigned, which stand
// for C1 controls), the characters Windows forbids in names (< > " | ? *), components of dots and
// spaces only, components ending in a space or a dot (Windows drops those, so "a." would become "a"),
// device names, and names longer than a counted string holds.
const char* UnstorableNameReason(const std::string& name);

}  // namespace quillon
