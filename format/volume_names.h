// volume_names.h — the file-name part and extension of a path, and the names of an archive's volumes:
// the one statement of these rules, used by the reader, the encoder and qarc.
//
// Every walk steps by characters through a CharStep, so the reader can hand in the ANSI code page's
// double-byte stepping (a trail byte is never taken for a separator, space or dot); the default
// steps one byte, which is exact for code page 1252 and for UTF-8 paths.
#pragma once

#include <cstddef>
#include <string>

namespace quillon {

using CharStep = const char* (*)(const char*);
const char* NextByte(const char* p);

// Which characters end a directory: a stored name knows "\" and ":" only; a path the system gave
// knows "/" as well, on Windows as here.
enum class Separators { StoredName, SystemPath };

// Where the file-name part begins: after the last separator standing in front of the first space,
// so "MY DIR\FILE.DLL" is one part and "C:\MY DIR\FILE.DLL" gives "MY DIR\FILE.DLL".
const char* FileNamePartOf(const char* path, Separators separators, CharStep step = NextByte);
// Where the extension begins: after the first dot of the file-name part; else the terminating NUL.
const char* ExtensionOf(const char* path, Separators separators, CharStep step = NextByte);

// A system path's last component, and the folder before it with its separator ("" when none);
// either "/" or "\\" ends a folder. Later volumes are looked for in the folder of the one before.
std::string FileNameOf(const std::string& path);
std::string FolderOf(const std::string& path);

// The longest volume suffix a rename adds: a dot and the digits of any int.
constexpr size_t kVolumeSuffixRoom = 1 + 11;

// Renames path in place to volume number (>= 2) from the name of the volume before it: the extension
// becomes "%.3d" of the number, a dot being appended first when the extension is empty. path must
// have room for kVolumeSuffixRoom more bytes.
void RenameToVolume(char* path, int number, CharStep step = NextByte);
std::string NextVolumeName(const std::string& previous, int number, CharStep step = NextByte);
// The name of volume number of the archive whose first volume is firstVolume, as the reader reaches
// it by renaming each name to the next: one step to volume 2, whose form may differ from the first
// (a path ending in a dot gains one), and from there only the digits change, so a second step gives
// any later name in constant time.
std::string VolumeName(const std::string& firstVolume, int number, CharStep step = NextByte);

// The number a volume's name ends in (".002" is 2), or 0 when it ends in no three to five digits
// after a dot.
int VolumeNumberInName(const std::string& path);

}  // namespace quillon
