// output_file.h — cutting paths into their parts, making directories, creating output files and
// setting their times. All texts are byte strings in the ANSI code page, stepped by characters.
#pragma once

#include <cstdint>

#include "quillon/created_file.h"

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
// Creates the output file for path as a fresh temporary beside its final name, making the
// directories it needs; a message box tells of a failure. Returns the file handle, or -1. The file
// gets its final name only through CommitOutputFile, so the file that had the name before stays
// until then, and for good when the new one is discarded. Directories are made and entered
// without following a link; CreateOutputFileIn leaves the first destLength bytes of path (the
// caller's destination) to be taken as given.
// holdCreated: the committed file's record holds it open for reading (quillon::CreatedFile::held).
int32_t CreateOutputFile(const char* path);
int32_t CreateOutputFileIn(const char* path, int32_t destLength, bool holdCreated = false);
// Closes a whole output file and puts it in place by the handle written, replacing what had its name
// (a link there is replaced, not written through); *created (when given) receives the record of the
// file. False, after a message box, when it cannot be put in place.
bool CommitOutputFile(int32_t file, quillon::CreatedFile* created = nullptr);
// Closes an output file that failed and removes it.
void DiscardOutputFile(int32_t file);
// The path of the file that the last successful CreateOutputFile is making, as it was given.
const char* CreatedOutputPath();
// Sets creation, access and write time from the DOS date and time, taken as universal time.
void SetOutputFileTime(int32_t file, uint16_t dosDate, uint16_t dosTime);
