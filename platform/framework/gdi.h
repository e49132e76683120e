// gdi.h — drawing: device contexts (a window's paint context, memory contexts), brushes and bitmaps.
// On Windows these wrap GDI; elsewhere they draw into the window's software canvas.
#pragma once

#include "platform/framework/cstring.h"
#include "platform/framework/win_types.h"

class CWnd;

class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    BOOL DeleteObject();
    HGDIOBJ m_hObject = nullptr;
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
    BOOL CreateSolidBrush(COLORREF colour);
};

class CBitmap : public CGdiObject {
public:
    // Loads bitmap id from the program's resources (through AfxFindResourceHandle).
    BOOL LoadBitmap(UINT id);
};

class CDC {
public:
    CDC() = default;
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    void FillRect(LPCRECT rect, CBrush* brush);
    // Draws text with the context's font and colours, by default black on an opaque white ground.
    BOOL TextOut(int x, int y, const CString& text);
    // Selects bitmap into a memory context; gives back the bitmap selected before (not owned).
    CBitmap* SelectObject(CBitmap* bitmap);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY, int sourceWidth,
                    int sourceHeight, DWORD rasterOperation);

    HDC m_hDC = nullptr;

private:
    CBitmap m_previousBitmap;  // a view of the bitmap a selection replaced; never deleted
};

class CPaintDC : public CDC {
public:
    // BeginPaint on the window; EndPaint when the object ends.
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;

    PAINTSTRUCT m_ps;

protected:
    HWND m_hWnd;
};
