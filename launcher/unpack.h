// unpack.h — the unpack-and-launch worker's steps: where an archive lies, extracting from it, and
// starting the installer.
#pragma once

#include <cstdint>
#include <vector>

#include "quillon/created_file.h"

#include "platform/framework/framework.h"

// The path of archive: in the source directory, or in its subfolder Disk1 when diskFolders is 1.
CString MakeArchivePath(const CString& sourceDir, int32_t diskFolders, const CString& archive);

// Extracts every entry (index -1) of the archive into destination. Nonzero on success. The reader's
// records of the files it created are appended to written. On failure *reason (when given) says what
// went wrong, for the line on standard error.
BOOL ExtractAllEntries(const char* archivePath, const char* destination, int32_t index,
                       std::vector<quillon::CreatedFile>* written, CString* reason = nullptr);

// Extracts the first entry whose stored name, upper-cased, equals target (already upper-cased).
// Nonzero on success; zero also when no entry bears the name.
BOOL ExtractNamedEntry(const char* archivePath, const char* destination, const CString& target,
                       std::vector<quillon::CreatedFile>* written, CString* reason = nullptr);

// The installer's command line: windowsDir + "\" + program + " " + sourceDir, unquoted. The
// program is the installer's name as this run wrote it.
CString MakeInstallerCommandLine(const CString& windowsDir, const CString& sourceDir,
                                 const CString& program = "install.exe");

// Starts windowsDir\program with sourceDir as its argument and does not wait. Nonzero on success.
// installer: the file as this run wrote it, which is the one started (never what the name leads to).
BOOL StartInstaller(const CString& windowsDir, const CString& program, const CString& sourceDir,
                    const quillon::HeldFile& installer);

// Upper-cases text in place by the rules of the ANSI code page.
void MakeUpper(CString* text);
