// launcher_dlg.cpp — the start screen: gathering the launcher's state, painting the splash, the
// version gate, and the worker that unpacks and starts the installer.
#include "launcher/launcher_dlg.h"

#include <cstdio>
#include <optional>
#include <string>

#include "format/file_list_row.h"
#include "launcher/file_list.h"
#include "launcher/resources/resource_ids.h"
#include "launcher/splash_layout.h"
#include "launcher/splash_paint.h"
#include "launcher/unpack.h"
#include "launcher/version_gate.h"
#include "platform/printable_text.h"
#include "platform/system.h"

BEGIN_MESSAGE_MAP(CLauncherDlg, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

CLauncherDlg::CLauncherDlg(CWnd* parent) : CDialog(IDD_LAUNCHER, parent), m_fileList(10), m_unpackedFiles(10) {
    m_hIcon = LoadIconA(AfxFindResourceHandle(MAKEINTRESOURCE(IDR_MAINFRAME), RT_GROUP_ICON), MAKEINTRESOURCE(IDR_MAINFRAME));
}

CLauncherDlg::~CLauncherDlg() = default;

void CLauncherDlg::DoDataExchange(CDataExchange*) {}

BOOL CLauncherDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow();
    LoadFileList();

    char buffer[256];
    UINT length = GetWindowsDirectoryA(buffer, 255);
    // A directory that cannot be told, or does not fit, stays empty; the worker then unpacks nothing.
    m_strWindowsDir = (length > 0 && length < 255) ? buffer : "";
    if (m_strWindowsDir.IsEmpty()) {
        const std::string problem = platform::WindowsDirectoryProblem();
        m_strWindowsDirProblem = problem.empty() ? "it cannot be told, or its name is too long" : problem.c_str();
    }
    m_strSourceDir = platform::getdcwd(platform::getdrive(), buffer, 255) != nullptr ? buffer : "";

    CString diskFolders;
    diskFolders.LoadString(IDS_DISK_FOLDERS);
    m_bDiskFolders = platform::mbscmp(reinterpret_cast<const unsigned char*>(static_cast<const char*>(diskFolders)),
                             reinterpret_cast<const unsigned char*>("1")) == 0
                         ? 1
                         : 0;
    return TRUE;
}

BOOL CLauncherDlg::GetWindowsVersion(int32_t* major, int32_t* minor) {
    DWORD version = platform::GetVersion();
    *major = static_cast<int32_t>(version & 0xFF);
    *minor = static_cast<int32_t>((version >> 8) & 0xFF);
    return (version >> 31) & 1;
}

namespace {

static_assert(kSplashLogoId == IDB_LOGO && kSplashBannerId == IDB_BANNER && kSplashTextId == IDS_PLEASE_WAIT,
              "the splash paints the resources the launcher ships");

// The dialog's paint contexts as the splash's canvas: the ground through one context over the
// whole (erased) client area, the pictures and the text through a second one.
class DialogCanvas : public SplashCanvas {
public:
    explicit DialogCanvas(CWnd* window) : window_(window) {}

    void FillWhite(int, int) override {
        window_->InvalidateRect(nullptr, TRUE);
        RECT client;
        window_->GetClientRect(&client);
        ground_.emplace(window_);
        CBrush white(RGB(255, 255, 255));
        ground_->FillRect(&client, &white);
        window_->InvalidateRect(nullptr, FALSE);
        dc_.emplace(window_);
    }

    void StretchBitmap(int bitmapId, const SplashRect& to, int sourceWidth, int sourceHeight) override {
        CBitmap& bitmap = bitmapId == kSplashBannerId ? banner_ : logo_;
        CDC source;
        source.CreateCompatibleDC(&*dc_);
        bitmap.LoadBitmap(static_cast<UINT>(bitmapId));
        source.SelectObject(&bitmap);
        dc_->StretchBlt(to.x, to.y, to.width, to.height, &source, 0, 0, sourceWidth, sourceHeight, SRCCOPY);
        source.DeleteDC();
    }

    void Text(int x, int y, int stringId) override {
        CString text;
        text.LoadString(static_cast<UINT>(stringId));
        dc_->TextOut(x, y, text);
    }

private:
    CWnd* window_;
    std::optional<CPaintDC> ground_, dc_;
    CBitmap banner_, logo_;  // declared after the contexts: released before they close
};

}  // namespace

void CLauncherDlg::OnPaint() {
    RECT client;
    GetClientRect(&client);
    // The contexts stay open, as before the split, while the default handling and the work run.
    DialogCanvas canvas(this);
    PaintSplash(canvas, client.right - client.left, client.bottom - client.top);

    Default();

    if (m_bWorkStarted) return;
    m_bWorkStarted = true;
    int32_t major = 0, minor = 0;
    const bool outsideNtFamily = GetWindowsVersion(&major, &minor) != 0;
    if (IsAcceptedWindowsVersion(outsideNtFamily, major, minor)) {
        UnpackAndLaunch();
    } else {
        TellFailure("Windows version " + CString(std::to_string(major).c_str()) + "." + std::to_string(minor).c_str(),
                    "older than NT 3.51");
        m_exitCode = kExitVersionRefused;
        CString refusal;
        refusal.LoadString(IDS_NEEDS_NT_351);
        AfxMessageBox(refusal, MB_OK, 0);
        OnCancel();
    }
}

void TellFailure(const CString& subject, const CString& reason) {
    // Message boxes carry the user's texts only; without a display they are lines on standard
    // error, and this line beside them says which file or directory failed and why.
    if (platform::MessageBoxesShownAsWindows()) return;
    // Either text may carry a name from an archive or the disc: its controls are shown escaped.
    // Put together by hand: printf's formatting would be a sixth of the launcher's program.
    const std::string line = "quillon: " + platform::PrintableText(static_cast<const char*>(subject)) + ": " +
                             platform::PrintableText(static_cast<const char*>(reason)) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

namespace {

// A record's path as the launcher names the file: "\\" between directories.
CString WrittenNameOf(const quillon::CreatedFile& record) {
    std::string name = record.relative;
    for (char& c : name)
        if (c == '/') c = '\\';
    return name.c_str();
}

}  // namespace

void CLauncherDlg::UnpackAndLaunch() {
    // Without both directories every path below would be wrong (an empty Windows directory puts the
    // files at the root), so that counts as a failed unpacking.
    bool succeeded = true;
    if (m_strWindowsDir.IsEmpty()) {
        TellFailure("Windows directory", m_strWindowsDirProblem.IsEmpty() ? CString("none") : m_strWindowsDirProblem);
        succeeded = false;
    } else if (m_strSourceDir.IsEmpty()) {
        TellFailure("source directory", "the current directory cannot be told");
        succeeded = false;
    }
    const CString destination = m_strWindowsDir;
    for (POSITION position = m_fileList.GetHeadPosition(); succeeded && position != nullptr;) {
        const CString& row = m_fileList.GetNext(position);
        CString target = GetRowTarget(row);
        MakeUpper(&target);
        const CString archivePath = MakeArchivePath(m_strSourceDir, m_bDiskFolders, GetRowArchive(row));
        const int32_t index = GetRowIndex(row);
        CString reason;
        const size_t recordsBefore = m_unpackedRecords.size();
        const BOOL unpacked = index == -1 ? ExtractAllEntries(archivePath, destination, -1, &m_unpackedRecords, &reason)
                                          : ExtractNamedEntry(archivePath, destination, target, &m_unpackedRecords, &reason);
        for (size_t i = recordsBefore; i < m_unpackedRecords.size(); ++i) {
            const CString name = WrittenNameOf(m_unpackedRecords[i]);
            m_unpackedFiles.AddTail(name);
            // Only the installer is used again; every other file is let go at once, so that a later
            // row may replace it on a system that refuses to rename over a file held open.
            CString upper = name;
            MakeUpper(&upper);
            if (!(upper == quillon::kInstallerName)) m_unpackedRecords[i].held.reset();
        }
        if (!unpacked) {
            TellFailure(platform::DescribePath(archivePath).c_str(), reason);
            succeeded = false;
        }
    }
    // Exactly the installer this run wrote, by the name it was written under: a program of that
    // name that was in the Windows directory before is not ours to start.
    CString installer;
    if (succeeded && !WasUnpacked("install.exe", &installer)) {
        TellFailure(platform::DescribePath(m_strWindowsDir + "\\install.exe").c_str(), "not unpacked by this run");
        m_exitCode = kExitLaunchFailed;
    }
    if (!succeeded) {
        m_exitCode = kExitUnpackFailed;
        CString message;
        message.LoadString(IDS_UNPACK_FAILED);
        AfxMessageBox(message, MB_OK, 0);
    } else if (m_exitCode == kExitLaunchFailed || !StartWrittenInstaller(installer)) {
        if (m_exitCode != kExitLaunchFailed) {
            const std::string why = platform::LastErrorText();
            TellFailure(platform::DescribePath(m_strWindowsDir + "\\" + installer).c_str(),
                        why.empty() ? CString("cannot be started") : CString("cannot be started: ") + why.c_str());
        }
        m_exitCode = kExitLaunchFailed;
        CString message;
        message.LoadString(IDS_LAUNCH_FAILED);
        AfxMessageBox(message, MB_OK, 0);
    }
    // Held no longer: the clean-up waits for others to let go of these files, and deletes them.
    for (quillon::CreatedFile& record : m_unpackedRecords) record.held.reset();
    OnCancel();
}

bool CLauncherDlg::StartWrittenInstaller(const CString& installer) {
    const quillon::CreatedFile* record = UnpackedRecord(installer);
    return record != nullptr && record->held != nullptr &&
           StartInstaller(m_strWindowsDir, installer, m_strSourceDir, *record->held);
}


const quillon::CreatedFile* CLauncherDlg::UnpackedRecord(const CString& writtenName) const {
    // The latest file of the name: a later row that wrote it again replaced the earlier one.
    for (auto record = m_unpackedRecords.rbegin(); record != m_unpackedRecords.rend(); ++record)
        if (WrittenNameOf(*record) == writtenName) return &*record;
    return nullptr;
}

bool CLauncherDlg::WasUnpacked(const CString& target, CString* writtenName) const {
    CString wanted = target;
    MakeUpper(&wanted);
    for (POSITION position = m_unpackedFiles.GetHeadPosition(); position != nullptr;) {
        const CString& name = m_unpackedFiles.GetNext(position);
        CString upper = name;
        MakeUpper(&upper);
        if (platform::mbscmp(reinterpret_cast<const unsigned char*>(static_cast<const char*>(upper)),
                    reinterpret_cast<const unsigned char*>(static_cast<const char*>(wanted))) == 0) {
            if (writtenName != nullptr) *writtenName = name;
            return true;
        }
    }
    return false;
}
