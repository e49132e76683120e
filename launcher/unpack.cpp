// unpack.cpp — the worker's steps: archive paths, extraction with a fresh reader per row, and the
// start of the installer.
#include "launcher/unpack.h"

#include <cstring>

#include "launcher/unpack_reader.h"
#include "platform/system.h"

int32_t CUnpackReader::OnArchiveError(int32_t code, void* data) {
    if (code == ARC_CANNOT_CREATE_FILE) ++m_creationFailures;
    return CArchiveReader::OnArchiveError(code, data);
}

ArchiveStatus CUnpackReader::ExtractAndRecord(int32_t index, const char* destDir,
                                              std::vector<quillon::CreatedFile>* written) {
    const int failuresBefore = m_creationFailures;
    const size_t createdBefore = CreatedFiles().size();
    ArchiveStatus status = Extract(index, destDir, 0);
    if (status != ARC_OK || m_creationFailures != failuresBefore || written == nullptr) return status;
    // The reader's own record: the file it made, by identity, under the name the system has for it.
    for (size_t i = createdBefore; i < CreatedFiles().size(); ++i) written->push_back(CreatedFiles()[i]);
    return status;
}

CString CUnpackReader::DescribeFailure(ArchiveStatus status) const {
    // A failure that Open kept is returned by later calls without being reported again.
    const quillon::ArchiveFailure& failure = LastFailure();
    const ArchiveStatus shown = failure.status != ARC_OK ? failure.status : status;
    CString text = ArchiveStatusText(shown);
    if (!failure.volumePath.empty()) text += CString(" in ") + failure.volumePath.c_str();
    // The system's reason, looked up now: the volume is only read, never changed.
    if (shown == ARC_CANNOT_OPEN_VOLUME && !failure.volumePath.empty()) {
        const std::string why = platform::WhyCannotOpen(failure.volumePath.c_str());
        if (!why.empty()) text += CString(": ") + why.c_str();
    }
    return text;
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

namespace {

BOOL Failed(CString* reason, const CString& text) {
    if (reason != nullptr) *reason = text;
    return FALSE;
}

}  // namespace

BOOL ExtractAllEntries(const char* archivePath, const char* destination, int32_t index,
                       std::vector<quillon::CreatedFile>* written, CString* reason) {
    CUnpackReader reader;
    if (const ArchiveStatus opened = reader.Open(archivePath); opened != ARC_OK)
        return Failed(reason, reader.DescribeFailure(opened));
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
    const CString failure = reader.DescribeFailure(status);
    reader.Close();
    return status == ARC_OK ? TRUE : Failed(reason, failure);
}

BOOL ExtractNamedEntry(const char* archivePath, const char* destination, const CString& target,
                       std::vector<quillon::CreatedFile>* written, CString* reason) {
    CUnpackReader reader;
    if (const ArchiveStatus opened = reader.Open(archivePath); opened != ARC_OK)
        return Failed(reason, reader.DescribeFailure(opened));
    for (int32_t i = 0; i < reader.m_entryCount; ++i) {
        ArchiveEntry entry;
        // Only an opening that kept a failure refuses a record; the row fails with it.
        if (const ArchiveStatus got = reader.GetEntry(i, &entry); got != ARC_OK || entry.name == nullptr) {
            const CString failure = reader.DescribeFailure(got);
            reader.Close();
            return Failed(reason, failure);
        }
        CString name(entry.name);
        MakeUpper(&name);
        if (platform::mbscmp(reinterpret_cast<const unsigned char*>(static_cast<const char*>(name)),
                    reinterpret_cast<const unsigned char*>(static_cast<const char*>(target))) == 0) {
            ArchiveStatus status = reader.ExtractAndRecord(i, destination, written);
            const CString failure = reader.DescribeFailure(status);
            reader.Close();
            return status == ARC_OK ? TRUE : Failed(reason, failure);
        }
    }
    reader.Close();
    return Failed(reason, "no entry is named " + target);
}

CString MakeInstallerCommandLine(const CString& windowsDir, const CString& sourceDir, const CString& program) {
    return windowsDir + "\\" + program + " " + sourceDir;
}

BOOL StartInstaller(const CString& windowsDir, const CString& program, const CString& sourceDir,
                    const quillon::HeldFile& installer) {
    // The program is named apart from the command line: with a space in the Windows directory, the
    // system would otherwise try the shorter names it can read from the line first.
    CString application = windowsDir + "\\" + program;
    CString commandLine = MakeInstallerCommandLine(windowsDir, sourceDir, program);
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process;
    std::memset(&process, 0, sizeof process);
    int length = commandLine.GetLength();
    BOOL started = platform::CreateProcessFromFile(installer.native(), application, commandLine.GetBuffer(length),
                                                   CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS, nullptr, &startup,
                                                   &process);
    commandLine.ReleaseBuffer(length);
    if (started) {
        if (process.hThread != nullptr) CloseHandle(process.hThread);
        if (process.hProcess != nullptr) CloseHandle(process.hProcess);
    }
    return started;
}
