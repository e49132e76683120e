// launcher_app.cpp — the application's whole life: the start screen, then the clean-up.
#include "launcher/launcher_app.h"

#include "launcher/file_list.h"
#include "launcher/launcher_dlg.h"
#include "launcher/wait_and_delete.h"
#include "platform/system.h"

BEGIN_MESSAGE_MAP(CLauncherApp, CWinApp)
END_MESSAGE_MAP()

CLauncherApp::CLauncherApp() : CWinApp(nullptr) {}

CLauncherApp::~CLauncherApp() = default;

BOOL CLauncherApp::InitInstance() {
    // A test setting given to a build that takes none would make this run something else than
    // asked; nothing is done, and the settings are named on standard error.
    if (!platform::CheckTestSettings()) {
        m_exitCode = kExitSettingsRefused;
        return FALSE;
    }
    CLauncherDlg dialog(nullptr);
    m_pMainWnd = &dialog;
    dialog.DoModal();
    // One target after the other, the installer's own program first. A file of a target's name
    // that this run did not write (it was there before, or its row failed) is not ours to delete.
    // The name is taken as the file was written: file systems that tell case apart need it so.
    for (POSITION position = dialog.m_fileList.GetHeadPosition(); position != nullptr;) {
        const CString target = GetRowTarget(dialog.m_fileList.GetNext(position));
        CString writtenName;
        if (!dialog.WasUnpacked(target, &writtenName)) continue;
        // Only the very file written: another one put under its name since is not ours to delete.
        const quillon::CreatedFile* record = dialog.UnpackedRecord(writtenName);
        if (record == nullptr) continue;
        WaitAndDeleteFile(dialog.m_strWindowsDir + "\\" + writtenName, &record->identity);
    }
    m_pMainWnd = nullptr;
    m_exitCode = dialog.m_exitCode;
    return FALSE;
}

int CLauncherApp::ExitInstance() { return m_exitCode; }
