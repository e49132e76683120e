// cwnd_common.cpp — the parts of CWnd that are the same on every system.
#include "platform/framework/cwinapp.h"
#include "platform/framework/cwnd.h"

CWnd::~CWnd() {
    if (CWinApp* application = AfxGetApp(); application != nullptr && application->m_pMainWnd == this)
        application->m_pMainWnd = nullptr;
}

bool CWnd::DispatchMessageToMap(UINT message, WPARAM wParam, LPARAM lParam) {
    AFX_PMSG handler = FindMessageHandler(message);
    if (handler == nullptr) return false;
    // A message box inside a handler runs a loop that may deliver another message to this window.
    CurrentMessage outer = m_currentMessage;
    m_currentMessage = CurrentMessage{message, wParam, lParam};
    (this->*handler)();
    m_currentMessage = outer;
    return true;
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

BOOL CDialog::OnInitDialog() { return TRUE; }

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}
