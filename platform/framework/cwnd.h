// cwnd.h — CWnd, a window with a message map, and CDialog, a window made from a dialog template and
// run modally. On Windows they wrap real windows; elsewhere the window is ours (native_window.h).
#pragma once

#include "platform/framework/cmd_target.h"

class CDataExchange;

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;

    void GetClientRect(LPRECT rect) const;
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    // Centres the window on the screen (a null alternate owner: there is no window to centre over).
    void CenterWindow(CWnd* alternateOwner = nullptr);
    // The default handling of the message being handled.
    LRESULT Default();

    // Framework side: hands message to the handler of the message map; false when none handles it.
    bool DispatchMessageToMap(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;

protected:
    struct CurrentMessage {
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    };
    CurrentMessage m_currentMessage;
};

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Creates the window from the template, runs it until EndDialog and gives its result; -1 when
    // no window could be made or, without a display, when the dialog cannot end by itself.
    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);

    UINT TemplateId() const { return m_templateId; }

protected:
    virtual void DoDataExchange(CDataExchange* dataExchange);

    UINT m_templateId;
    CWnd* m_pParentWnd;
    int m_modalResult = -1;
    bool m_modalEnded = false;

private:
#ifdef _WIN32
    static INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
#endif
};
