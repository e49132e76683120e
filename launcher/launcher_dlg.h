// launcher_dlg.h — CLauncherDlg, the start screen: a borderless splash whose first paint checks the
// Windows version and runs the unpack-and-launch worker. It also holds what the clean-up after the
// dialog needs: the file list, the Windows directory, and which targets this run wrote.
#pragma once

#include <cstdint>
#include <vector>

#include "quillon/created_file.h"

#include "platform/framework/framework.h"

// How the launcher ends: its process's exit code.
enum LauncherExit : int {
    kExitInstalled = 0,        // every row unpacked and the installer started
    kExitUnpackFailed = 1,     // message 500: a row failed, or there was no Windows directory
    kExitLaunchFailed = 2,     // message 501: the installer this run wrote could not be started
    kExitVersionRefused = 3,   // message 503
    kExitSettingsRefused = 4,  // a test setting was given to a build that takes none; nothing was done
};

// One line on standard error, "quillon: subject: reason", while message boxes have no window.
void TellFailure(const CString& subject, const CString& reason);

class CLauncherDlg : public CDialog {
public:
    explicit CLauncherDlg(CWnd* parent = nullptr);
    ~CLauncherDlg() override;

    BOOL OnInitDialog() override;
    // Appends the rows named by string 100 to m_fileList.
    void LoadFileList();
    // Unpacks every row, starts the installer when all succeeded, and ends the dialog.
    void UnpackAndLaunch();
    // 1 outside the NT family, else 0; the version numbers from GetVersion.
    static BOOL GetWindowsVersion(int32_t* major, int32_t* minor);
    // True when this run wrote a file named target (compared without regard to case, the whole path
    // below the Windows directory); *writtenName then receives the name as it was written.
    bool WasUnpacked(const CString& target, CString* writtenName) const;
    // The reader's record of the file this run wrote under writtenName (exactly), or null.
    const quillon::CreatedFile* UnpackedRecord(const CString& writtenName) const;

    CString m_strWindowsDir;
    CString m_strSourceDir;
    int32_t m_bDiskFolders = 0;
    CStringList m_fileList;
    HICON m_hIcon = nullptr;
    // The names of the files this run wrote into the Windows directory, below it with "\" between
    // directories, and beside them the reader's records of those very files.
    CStringList m_unpackedFiles;
    std::vector<quillon::CreatedFile> m_unpackedRecords;
    // Why the Windows directory could not be had ("" when it could), for the line on standard error.
    CString m_strWindowsDirProblem;
    LauncherExit m_exitCode = kExitInstalled;

protected:
    void DoDataExchange(CDataExchange* dataExchange) override;
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    // Starts the installer this run wrote under the name installer, from the file the reader held.
    bool StartWrittenInstaller(const CString& installer);
    // The first paint does the work; a later one (a message box's loop may deliver one) only draws.
    bool m_bWorkStarted = false;
};
