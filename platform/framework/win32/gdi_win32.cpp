// gdi_win32.cpp — the drawing classes over GDI.
#include "platform/framework/afx_functions.h"
#include "platform/framework/cwnd.h"
#include "platform/framework/gdi.h"

// Wraps GDI brushes, bitmaps and device contexts in objects that hold one handle at a time.
// Creating or loading calls the delete function first, so an object can be reused, and a failed
// call leaves its handle null. Selecting a bitmap keeps the displaced handle inside the device
// context object as a borrowed view.
BOOL CBrush::CreateSolidBrush(COLORREF colour) {
    DeleteObject();
    m_hObject = ::CreateSolidBrush(colour);
    return m_hObject != nullptr;
}

BOOL CBitmap::LoadBitmap(UINT id) {
    DeleteObject();
    m_hObject = ::LoadBitmapA(AfxFindResourceHandle(MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2)), MAKEINTRESOURCEA(id));
    return m_hObject != nullptr;
}

CDC::~CDC() {
    m_previousBitmap.m_hObject = nullptr;  // a view, never ours to delete
    DeleteDC();
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
    DeleteDC();
    m_hDC = ::CreateCompatibleDC(dc != nullptr ? dc->m_hDC : nullptr);
    return m_hDC != nullptr;
}

BOOL CDC::DeleteDC() {
    if (m_hDC == nullptr) return FALSE;
    BOOL deleted = ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    return deleted;
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
    if (brush != nullptr) ::FillRect(m_hDC, rect, static_cast<HBRUSH>(brush->m_hObject));
}

BOOL CDC::TextOut(int x, int y, const CString& text) { return ::TextOutA(m_hDC, x, y, text, text.GetLength()); }

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    if (bitmap == nullptr) return nullptr;
    // The result points at a member, so the next call changes what it refers to. Passing that same
    // pointer back to restore works, because its handle is read before the assignment overwrites
    // it.
    m_previousBitmap.m_hObject = ::SelectObject(m_hDC, bitmap->m_hObject);
    return &m_previousBitmap;
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY, int sourceWidth,
                     int sourceHeight, DWORD rasterOperation) {
    return ::StretchBlt(m_hDC, x, y, width, height, source != nullptr ? source->m_hDC : nullptr, sourceX, sourceY,
                        sourceWidth, sourceHeight, rasterOperation);
}

// A paint context's DC belongs to EndPaint, not to DeleteDC.
CPaintDC::CPaintDC(CWnd* window) : m_ps(), m_hWnd(window != nullptr ? window->m_hWnd : nullptr) {
    m_hDC = ::BeginPaint(m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    // The base destructor runs next and calls DeleteDC, which returns at once on a null handle.
    m_hDC = nullptr;
}
