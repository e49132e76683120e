// unpack.cpp — the worker's steps: archive paths, extraction with a fresh reader per row, and the
// start of the installer.
#include "launcher/unpack.h"

#include <cstring>

#include "archive/format.h"
#include "launcher/unpack_reader.h"
#include "platform/system.h"

int32_t CUnpackReader::OnArchiveError(int32_t code, void* data) {
    if (code == ARC_CANNOT_CREATE_FILE) ++m_creationFailures;
    return CArchiveReader::OnArchiveError(code, data);
}

ArchiveStatus CUnpackReader::ExtractAndRecord(int32_t index, const char* destDir, CStringList* written) {
    const int failuresBefore = m_creationFailures;
    ArchiveStatus status = Extract(index, destDir, 0);
    if (status != ARC_OK || m_creationFailures != failuresBefore || written == nullptr) return status;
    ArchiveEntry entry;
    if (GetEntry(index, &entry) == ARC_OK && entry.name != nullptr) {
        written->AddTail(FileNamePartOf(entry.name));
    }
    return status;
}

void MakeUpper(CString* text) {
    int length = text->GetLength();
    CharUpperA(text->GetBuffer(length));
    text->ReleaseBuffer(length);
}

CString MakeArchivePath(const CString& sourceDir, int32_t diskFolders, const CString& archive) {
    const bool endsInBackslash = sourceDir.GetLength() > 0 && sourceDir[sourceDir.GetLength() - 1] == '\\';
    CString path = sourceDir;
    if (!endsInBackslash) path += "\\";
    if (diskFolders == 1) path += "Disk1\\";
    return path + archive;
}

BOOL ExtractAllEntries(const char* archivePath, const char* destination, int32_t index, CStringList* written) {
    CUnpackReader reader;
    if (reader.Open(archivePath) != ARC_OK) return FALSE;
    ArchiveStatus status = ARC_OK;
    if (index == -1) {
        // Entry by entry, which decodes exactly what Extract(-1) decodes and stops where it stops,
        // so that each written file is known.
        for (int32_t i = 0; i < reader.m_entryCount && status == ARC_OK; ++i)
            status = reader.ExtractAndRecord(i, destination, written);
        if (reader.m_entryCount == 0) status = reader.Extract(-1, destination, 0);
    } else {
        status = reader.ExtractAndRecord(index, destination, written);
    }
    reader.Close();
    return status == ARC_OK ? TRUE : FALSE;
}

BOOL ExtractNamedEntry(const char* archivePath, const char* destination, const CString& target, CStringList* written) {
    CUnpackReader reader;
    if (reader.Open(archivePath) != ARC_OK) return FALSE;
    for (int32_t i = 0; i < reader.m_entryCount; ++i) {
        ArchiveEntry entry;
        // Only an opening that kept a failure refuses a record; the row fails with it.
        if (reader.GetEntry(i, &entry) != ARC_OK || entry.name == nullptr) break;
        CString name(entry.name);
        MakeUpper(&name);
        if (_mbscmp(reinterpret_cast<const unsigned char*>(static_cast<const char*>(name)),
                    reinterpret_cast<const unsigned char*>(static_cast<const char*>(target))) == 0) {
            ArchiveStatus status = reader.ExtractAndRecord(i, destination, written);
            reader.Close();
            return status == ARC_OK ? TRUE : FALSE;
        }
    }
    reader.Close();
    return FALSE;
}

CString MakeInstallerCommandLine(const CString& windowsDir, const CString& sourceDir) {
    return windowsDir + "\\install.exe" + " " + sourceDir;
}

BOOL StartInstaller(const CString& windowsDir, const CString& sourceDir) {
    // The program is named apart from the command line: with a space in the Windows directory, the
    // system would otherwise try the shorter names it can read from the line first.
    CString application = windowsDir + "\\install.exe";
    CString commandLine = MakeInstallerCommandLine(windowsDir, sourceDir);
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process;
    std::memset(&process, 0, sizeof process);
    int length = commandLine.GetLength();
    BOOL started = CreateProcessA(application, commandLine.GetBuffer(length), nullptr, nullptr, FALSE,
                                  CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &process);
    commandLine.ReleaseBuffer(length);
    if (started) {
        if (process.hThread != nullptr) CloseHandle(process.hThread);
        if (process.hProcess != nullptr) CloseHandle(process.hProcess);
    }
    return started;
}
