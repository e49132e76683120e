// new_file.h — files the writer makes: created only where nothing has the name (never an existing
// file, never through a link), synced before they count as written, and renamed over an old name in
// one step (the link at a name replaced, never what it points to). UTF-8 paths on every system.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

using NewFile = intptr_t;
constexpr NewFile kNoNewFile = -1;

// Why a call failed: the disk is full (or a quota reached), or anything else; and the system's words
// for it ("No space left on device").
enum class WriteFailure { None, NoSpace, Other };
struct FileError {
    WriteFailure kind = WriteFailure::None;
    const char* text = "";
};

// Creates path for writing (O_CREAT | O_EXCL | O_NOFOLLOW): kNoNewFile when anything, a dangling link
// included, has the name; *taken then says the name was taken rather than the directory unusable.
NewFile CreateNewFile(const char* path, bool* taken, FileError* why);
// Writes every byte, or fails.
bool WriteNewFile(NewFile file, const uint8_t* bytes, size_t size, FileError* why);
// Syncs the bytes to the disk and closes the file, so that a full disk shows here and not later.
bool FinishNewFile(NewFile file, FileError* why);
// Closes a file that will be removed.
void DropNewFile(NewFile file);

// What is at path, without following a link there.
enum class NameHolder { Nothing, RegularFile, Directory, Other };
NameHolder WhatHoldsName(const char* path);
// Renames from over to in one step; a link at to is replaced itself.
bool ReplaceName(const char* from, const char* to);
bool RemoveName(const char* path);

// This process's number, for temporary names.
unsigned long ThisProcessNumber();

}  // namespace platform
