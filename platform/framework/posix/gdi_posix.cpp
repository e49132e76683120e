// gdi_posix.cpp — drawing into the software canvas, and bitmaps and icons from the resource module.
#include <algorithm>

#include "platform/framework/afx_functions.h"
#include "platform/framework/canvas_font.h"
#include "platform/framework/cwnd.h"
#include "platform/framework/gdi.h"
#include "platform/framework/posix/native_window.h"
#include "platform/framework/resource_module.h"

using framework::DeviceContext;
using framework::GdiObject;
using framework::Image;

namespace {

// Drawing here works on plain pixel images. An HDC points at a DeviceContext that leads either to
// a window's canvas or to a selected bitmap's image, and SurfaceOf picks which. FillRect, TextOut
// and StretchBlt clip to that image, write 0x00RRGGBB pixels, then present the window if the
// context has one. Brushes and bitmaps are heap objects released through DeleteObject, and a
// context only borrows its bitmap. CPaintDC ties this to WM_PAINT: its constructor clears the
// window's paint flags and its destructor shows the result.
uint32_t ToPixel(COLORREF colour) {
    return static_cast<uint32_t>(GetRValue(colour)) << 16 | static_cast<uint32_t>(GetGValue(colour)) << 8 |
           GetBValue(colour);
}

DeviceContext* ContextOf(HDC dc) { return static_cast<DeviceContext*>(dc); }

// The window wins over the bitmap. A null result means a null handle or a memory context with
// nothing selected, and the drawing calls then write nothing.
Image* SurfaceOf(HDC handle) {
    DeviceContext* dc = ContextOf(handle);
    if (dc == nullptr) return nullptr;
    if (dc->window != nullptr) return &dc->window->canvas;
    return dc->bitmap != nullptr ? &dc->bitmap->image : nullptr;
}

// Memory contexts are passed over: their pixels become visible once StretchBlt copies them into a
// window's context.
void PresentIfWindow(HDC handle) {
    DeviceContext* dc = ContextOf(handle);
    if (dc != nullptr && dc->window != nullptr) framework::Present(*dc->window);
}

const framework::ResourceModule* ModuleOf(HINSTANCE instance) {
    return static_cast<const framework::ResourceModule*>(instance);
}

}  // namespace

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
    const framework::ResourceModule* module = ModuleOf(instance);
    // Only numeric ids are looked up. The id travels in the pointer value itself, so it is cast
    // back to a number and never dereferenced.
    if (module == nullptr || !IS_INTRESOURCE(name)) return nullptr;
    const framework::BinaryResource* resource = framework::FindBinaryResource(
        module->bitmaps, module->bitmapCount, static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)));
    if (resource == nullptr) return nullptr;
    // The caller owns this object and releases it with DeleteObject.
    auto* bitmap = new GdiObject{GdiObject::Kind::Bitmap, 0, Image()};
    if (!framework::DecodeBmp(resource->bytes, resource->size, &bitmap->image)) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    const framework::ResourceModule* module = ModuleOf(instance);
    if (module == nullptr || !IS_INTRESOURCE(name)) return nullptr;
    const framework::BinaryResource* resource = framework::FindBinaryResource(
        module->icons, module->iconCount, static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)));
    if (resource == nullptr) return nullptr;
    // Icons are loaded once and live as long as the program, as shared icons do on Windows.
    static GdiObject icon{GdiObject::Kind::Icon, 0, Image()};
    return &icon;
}

BOOL DeleteObject(HGDIOBJ object) {
    auto* gdi = static_cast<GdiObject*>(object);
    // Icons are refused because LoadIconA hands out a static object, which must not reach delete.
    if (gdi == nullptr || gdi->kind == GdiObject::Kind::Icon) return FALSE;
    delete gdi;
    return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF colour) {
    // This is the inherited member, not the global function: it frees the handle from an earlier
    // call, so a brush can be created again without a leak.
    DeleteObject();
    m_hObject = new GdiObject{GdiObject::Kind::Brush, colour, Image()};
    return TRUE;
}

BOOL CBitmap::LoadBitmap(UINT id) {
    // The old bitmap goes first, so after a failed load the object is empty rather than still
    // holding the previous picture.
    DeleteObject();
    m_hObject = LoadBitmapA(AfxFindResourceHandle(MAKEINTRESOURCE(id), RT_BITMAP), MAKEINTRESOURCE(id));
    return m_hObject != nullptr;
}

CDC::~CDC() {
    // The member's own destructor runs after this body and would delete any handle it still held.
    m_previousBitmap.m_hObject = nullptr;  // a view, never ours to delete
    DeleteDC();
}

BOOL CDC::CreateCompatibleDC(CDC*) {
    DeleteDC();
    // Both pointers start null, so drawing does nothing until SelectObject supplies a bitmap.
    m_hDC = new DeviceContext();
    return TRUE;
}

BOOL CDC::DeleteDC() {
    if (m_hDC == nullptr) return FALSE;
    // Frees the context alone; the window or bitmap it points at belongs to someone else.
    delete ContextOf(m_hDC);
    m_hDC = nullptr;
    return TRUE;
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
    Image* surface = SurfaceOf(m_hDC);
    if (surface == nullptr || rect == nullptr || brush == nullptr || brush->m_hObject == nullptr) return;
    // A COLORREF keeps red in its low byte while the canvas keeps it in bits 16 to 23: red
    // 0x0000FF becomes 0xFF0000.
    uint32_t pixel = ToPixel(static_cast<GdiObject*>(brush->m_hObject)->colour);
    // Right and bottom are exclusive. On a surface 16 wide, a rect from -5 to 20 fills columns 0
    // to 15; an empty or inverted rect fills nothing.
    int left = std::max<int>(0, rect->left), top = std::max<int>(0, rect->top);
    int right = std::min<int>(surface->width, rect->right), bottom = std::min<int>(surface->height, rect->bottom);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) surface->At(x, y) = pixel;
    PresentIfWindow(m_hDC);
}

BOOL CDC::TextOut(int x, int y, const CString& text) {
    Image* surface = SurfaceOf(m_hDC);
    if (surface == nullptr) return FALSE;
    // The context's defaults: black text on an opaque white ground.
    const uint32_t ink = 0x000000, ground = 0xFFFFFF;
    for (int i = 0; i < text.GetLength(); ++i) {
        // Unsigned, so that bytes from 0x80 up do not turn into negative glyph indexes.
        unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch < framework::kCanvasFontFirst) ch = '?';
        const unsigned char* glyph = framework::kCanvasFontGlyphs[ch - framework::kCanvasFontFirst];
        for (int row = 0; row < framework::kCanvasFontHeight; ++row) {
            for (int col = 0; col < framework::kCanvasFontWidth; ++col) {
                int px = x + i * framework::kCanvasFontWidth + col, py = y + row;
                if (px < 0 || py < 0 || px >= surface->width || py >= surface->height) continue;
                // Bit 7 of a glyph row is its leftmost pixel. Clear bits are painted too, so each
                // character cell covers what was under it.
                surface->At(px, py) = (glyph[row] & (0x80u >> col)) ? ink : ground;
            }
        }
    }
    PresentIfWindow(m_hDC);
    return TRUE;
}

// The context keeps a bare pointer to the bitmap's object, so the bitmap must stay alive while it
// is selected. Without a context or a bitmap the selection is left as it was.
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    DeviceContext* dc = ContextOf(m_hDC);
    if (dc == nullptr || bitmap == nullptr) return nullptr;
    m_previousBitmap.m_hObject = dc->bitmap;
    dc->bitmap = static_cast<GdiObject*>(bitmap->m_hObject);
    return &m_previousBitmap;
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY, int sourceWidth,
                     int sourceHeight, DWORD rasterOperation) {
    Image* target = SurfaceOf(m_hDC);
    Image* from = source != nullptr ? SurfaceOf(source->m_hDC) : nullptr;
    // Plain copying is the one operation carried out; another raster code fails before a pixel
    // changes.
    if (target == nullptr || from == nullptr || rasterOperation != SRCCOPY) return FALSE;
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return TRUE;
    // Nearest pixel, sampled at the centre of each destination pixel.
    for (int dy = 0; dy < height; ++dy) {
        int ty = y + dy;
        // Doubling two source rows to four reads rows 0, 0, 1, 1; halving four to two reads rows 1
        // and 3. The 64-bit product keeps large sizes from overflowing.
        int sy = sourceY + static_cast<int>((2LL * dy + 1) * sourceHeight / (2LL * height));
        if (ty < 0 || ty >= target->height || sy < 0 || sy >= from->height) continue;
        for (int dx = 0; dx < width; ++dx) {
            int tx = x + dx;
            int sx = sourceX + static_cast<int>((2LL * dx + 1) * sourceWidth / (2LL * width));
            if (tx < 0 || tx >= target->width || sx < 0 || sx >= from->width) continue;
            target->At(tx, ty) = from->At(sx, sy);
        }
    }
    PresentIfWindow(m_hDC);
    return TRUE;
}

CPaintDC::CPaintDC(CWnd* window) : m_ps(), m_hWnd(window != nullptr ? window->m_hWnd : nullptr) {
    framework::NativeWindow* native = framework::WindowOf(m_hWnd);
    // The handle stays null here, so later drawing calls on this object return without effect.
    if (native == nullptr) return;
    m_hDC = new DeviceContext{native, nullptr};
    m_ps.hdc = m_hDC;
    m_ps.fErase = native->erase;
    // No partial update area is kept, so the whole canvas counts as due for painting.
    m_ps.rcPaint = RECT{0, 0, native->canvas.width, native->canvas.height};
    if (native->erase) std::fill(native->canvas.pixels.begin(), native->canvas.pixels.end(), framework::kDialogFaceColour);
    // DoModal delivers WM_PAINT for as long as this flag is set, so leaving it set would repeat
    // the paint without end.
    native->invalid = false;
    native->erase = false;
}

// Runs before the base destructor frees the context, and presents even if nothing was drawn, so a
// freshly erased ground still shows.
CPaintDC::~CPaintDC() {
    if (framework::NativeWindow* native = framework::WindowOf(m_hWnd)) framework::Present(*native);
}
