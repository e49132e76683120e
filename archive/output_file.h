// output_file.h — cutting paths into their parts, making directories, creating output files and
// setting their times. All texts are byte strings in the ANSI code page, stepped by characters.
#pragma once

#include <cstdint>

constexpr int kOutputPathSize = 512;

// 1 when the directory was made or already exists, else 0.
int32_t MakeDirectory(const char* path);
// Makes every directory along path, from the first below the root down to path itself. path is
// changed during the walk and restored before return. Result: MakeDirectory of the whole path.
int32_t MakeDirectoryPath(char* path);
// dst (at least strlen(src) + 1 bytes) receives the directory part of src; returns dst.
char* GetDirectoryPart(char* dst, const char* src);
// Where the file-name part of path begins (after the last "\" or ":" in front of the first space).
const char* GetFileNamePart(const char* path);
// Where the extension of the file-name part begins, or its terminating NUL.
const char* GetExtensionPart(const char* path);
// Creates (or truncates) the file with its directories; a message box tells of a failure. Returns
// the file handle, or -1.
int32_t CreateOutputFile(const char* path);
// The full path of the file that the last successful CreateOutputFile made: the system may have
// spelled the name differently from the path asked for (the OEM round trip of unmappable characters).
const char* CreatedOutputPath();
// Sets creation, access and write time from the DOS date and time, taken as universal time.
void SetOutputFileTime(int32_t file, uint16_t dosDate, uint16_t dosTime);
