// GDI wrappers (included by afxwin.h): thin layers over the handles.
#pragma once

// A GDI object owns its handle and deletes it; FromHandle wraps a handle
// it does not own (a temporary kept with the handle).
class MFCAPI CGdiObject : public CObject {
public:
    CGdiObject() : m_hObject(nullptr) {}
    ~CGdiObject() override { DeleteObject(); }
    // A copy would delete the same GDI handle a second time.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject;
    HGDIOBJ GetSafeHandle() const { return this ? m_hObject : nullptr; }
    operator HGDIOBJ() const { return GetSafeHandle(); }
    static CGdiObject* FromHandle(HGDIOBJ h);
    // The create methods of the derived classes hand their new handle to this check: null gives
    // FALSE, and so does a wrapper that already holds an object. Call DeleteObject before reusing
    // a wrapper.
    BOOL Attach(HGDIOBJ h) {
        if (!h || m_hObject) return FALSE;
        m_hObject = h;
        return TRUE;
    }
    // Ownership moves to the caller, and the destructor then has nothing to delete.
    HGDIOBJ Detach() {
        HGDIOBJ h = m_hObject;
        m_hObject = nullptr;
        return h;
    }
    // The member is cleared before the API call, so the wrapper can be reused and the destructor
    // does not delete twice. Select the object out of any DC first, as GDI will not properly
    // delete one still in use.
    BOOL DeleteObject() {
        if (!m_hObject) return FALSE;
        return ::DeleteObject(Detach());
    }
    // Stock objects belong to the system; deleting one through the destructor has no effect on it.
    BOOL CreateStockObject(int index) { return Attach(::GetStockObject(index)); }
    // Returns the number of bytes written, or 0 on failure. A null buf asks for the size needed.
    int GetObject(int size, void* buf) const { return ::GetObjectA(m_hObject, size, buf); }
    UINT GetObjectType() const { return ::GetObjectType(m_hObject); }
};

class MFCAPI CPen : public CGdiObject {
public:
    CPen() = default;
    // A constructor cannot return FALSE, so test GetSafeHandle() if creation might fail.
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    // The static_cast does not examine the kind of object, so h must really be a pen. The same
    // holds for the other typed FromHandle methods.
    static CPen* FromHandle(HPEN h) { return static_cast<CPen*>(CGdiObject::FromHandle(h)); }
    operator HPEN() const { return (HPEN)GetSafeHandle(); }
    BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
    BOOL CreatePenIndirect(LPLOGPEN lp) { return Attach(::CreatePenIndirect(lp)); }
};

class MFCAPI CBrush : public CGdiObject {
public:
    CBrush() = default;
    // Marked explicit so that a plain colour value does not silently turn into a brush.
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    static CBrush* FromHandle(HBRUSH h) { return static_cast<CBrush*>(CGdiObject::FromHandle(h)); }
    operator HBRUSH() const { return (HBRUSH)GetSafeHandle(); }
    BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
    BOOL CreateHatchBrush(int index, COLORREF color) { return Attach(::CreateHatchBrush(index, color)); }
    // Defined further down, after CBitmap, because converting the bitmap to its handle needs the
    // complete type.
    BOOL CreatePatternBrush(class CBitmap* bitmap);
    // GetSysColorBrush returns a shared brush kept by the system instead of creating a new one.
    BOOL CreateSysColorBrush(int index) { return Attach(::GetSysColorBrush(index)); }
};

class MFCAPI CFont : public CGdiObject {
public:
    static CFont* FromHandle(HFONT h) { return static_cast<CFont*>(CGdiObject::FromHandle(h)); }
    operator HFONT() const { return (HFONT)GetSafeHandle(); }
    BOOL CreateFontIndirect(const LOGFONTA* lf) { return Attach(::CreateFontIndirectA(lf)); }
    // A negative height asks for a character height, a positive one for a cell height that
    // includes internal leading. Weight runs from 0 to 1000, and the two angles are in tenths of a
    // degree.
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                    BYTE quality, BYTE pitchAndFamily, LPCSTR faceName) {
        return Attach(::CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                                    charSet, outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
    }
    // Size in tenths of a point, for the screen (or the given DC).
    BOOL CreatePointFont(int pointSize, LPCSTR faceName, class CDC* dc = nullptr);
    BOOL CreatePointFontIndirect(const LOGFONTA* lf, class CDC* dc = nullptr);
    // Returns 0 if no font is held, in which case lf is left unfilled.
    int GetLogFont(LOGFONTA* lf) const { return ::GetObjectA(m_hObject, sizeof(LOGFONTA), lf); }
};

class MFCAPI CBitmap : public CGdiObject {
public:
    static CBitmap* FromHandle(HBITMAP h) { return static_cast<CBitmap*>(CGdiObject::FromHandle(h)); }
    operator HBITMAP() const { return (HBITMAP)GetSafeHandle(); }
    BOOL LoadBitmap(UINT id);
    BOOL LoadBitmap(LPCSTR name);
    // Each row of bits must be padded to a 16-bit boundary: a 10-pixel row at 1 bit per pixel
    // takes 2 bytes.
    BOOL CreateBitmap(int w, int h, UINT planes, UINT bpp, const void* bits) {
        return Attach(::CreateBitmap(w, h, planes, bpp, bits));
    }
    BOOL CreateCompatibleBitmap(class CDC* dc, int w, int h);
    int GetBitmap(BITMAP* bm) const { return ::GetObjectA(m_hObject, sizeof(BITMAP), bm); }
    // Reads the real pixel size from the BITMAP header. The structure starts zeroed, so without a
    // bitmap the result is 0 by 0.
    CSize GetBitmapDimension() const {
        BITMAP bm = {};
        GetBitmap(&bm);
        return CSize(bm.bmWidth, bm.bmHeight);
    }
};
inline BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) { return Attach(::CreatePatternBrush(*bitmap)); }

class MFCAPI CRgn : public CGdiObject {
public:
    static CRgn* FromHandle(HRGN h) { return static_cast<CRgn*>(CGdiObject::FromHandle(h)); }
    operator HRGN() const { return (HRGN)GetSafeHandle(); }
    // The right and bottom edges lie outside the region: (0, 0, 10, 10) contains point (9, 9) but
    // not (10, 10).
    BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
    BOOL CreateRectRgnIndirect(LPCRECT r) { return Attach(::CreateRectRgnIndirect(r)); }
    BOOL CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
        return Attach(::CreateRoundRectRgn(l, t, r, b, w, h));
    }
    BOOL CreateEllipticRgn(int l, int t, int r, int b) { return Attach(::CreateEllipticRgn(l, t, r, b)); }
    BOOL CreatePolygonRgn(const POINT* pts, int n, int mode) { return Attach(::CreatePolygonRgn(pts, n, mode)); }
    // Reshapes the region already held and keeps its handle, so one of the create methods must
    // have succeeded before.
    void SetRectRgn(int l, int t, int r, int b) { ::SetRectRgn((HRGN)m_hObject, l, t, r, b); }
    void SetRectRgn(LPCRECT r) { ::SetRectRgn((HRGN)m_hObject, r->left, r->top, r->right, r->bottom); }
    // Writes the result into the region this object already holds; it does not create one, so
    // start with something like CreateRectRgn(0, 0, 0, 0). The object may itself be one of the
    // sources. The return value gives the kind of region, with ERROR on failure.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode) {
        return ::CombineRgn((HRGN)m_hObject, (HRGN)a->GetSafeHandle(), (HRGN)b->GetSafeHandle(), mode);
    }
    // RGN_COPY reads just the first source, hence the null second one. Here too this object must
    // hold a region beforehand.
    int CopyRgn(const CRgn* src) { return ::CombineRgn((HRGN)m_hObject, (HRGN)src->GetSafeHandle(), nullptr, RGN_COPY); }
    BOOL PtInRegion(POINT p) const { return ::PtInRegion((HRGN)m_hObject, p.x, p.y); }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion((HRGN)m_hObject, x, y); }
    int GetRgnBox(LPRECT r) const { return ::GetRgnBox((HRGN)m_hObject, r); }
    int OffsetRgn(int dx, int dy) { return ::OffsetRgn((HRGN)m_hObject, dx, dy); }
};

// A device context; it deletes a DC it created (CreateCompatibleDC) and
// leaves attached ones to their owners (CPaintDC, CClientDC end them).
class MFCAPI CDC : public CObject {
public:
    CDC() : m_hDC(nullptr), m_hAttribDC(nullptr), m_bPrinting(FALSE) {}
    // Any handle still held at this point gets DeleteDC, which is right for a memory DC. Code that
    // attaches a borrowed DC must Detach it first, as the paint, client and window DC classes
    // below do in their own destructors, which run before this one.
    ~CDC() override {
        if (m_hDC) ::DeleteDC(Detach());
    }
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC;
    HDC m_hAttribDC;
    BOOL m_bPrinting;
    HDC GetSafeHdc() const { return this ? m_hDC : nullptr; }
    operator HDC() const { return GetSafeHdc(); }
    static CDC* FromHandle(HDC h);
    // Both handle members are set to the same DC, and the output methods use m_hDC. A null handle
    // or a second attach is refused.
    BOOL Attach(HDC h) {
        if (!h || m_hDC) return FALSE;
        m_hDC = m_hAttribDC = h;
        return TRUE;
    }
    HDC Detach() {
        HDC h = m_hDC;
        m_hDC = m_hAttribDC = nullptr;
        return h;
    }
    // The new DC starts with a 1 by 1 monochrome bitmap, so select a bitmap of the needed size
    // before drawing into it.
    BOOL CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc->GetSafeHdc())); }
    BOOL DeleteDC() {
        if (!m_hDC) return FALSE;
        return ::DeleteDC(Detach());
    }
    virtual BOOL IsPrinting() const { return m_bPrinting; }
    // A memory DC belongs to no window, so WindowFromDC gives null for it.
    CWnd* GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }
    int SaveDC() { return ::SaveDC(m_hDC); }
    // Takes the number SaveDC returned, or -1 for the latest save. Restoring an earlier level
    // discards the later ones.
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

    // Selection: each returns the object it replaced (a temporary wrapper).
    CGdiObject* SelectObject(CGdiObject* obj) { return CGdiObject::FromHandle(::SelectObject(m_hDC, obj->GetSafeHandle())); }
    // Keep the returned pen and select it back before the new one is deleted. The brush, font and
    // bitmap overloads follow the same rule.
    CPen* SelectObject(CPen* p) { return CPen::FromHandle((HPEN)::SelectObject(m_hDC, p->GetSafeHandle())); }
    CBrush* SelectObject(CBrush* b) { return CBrush::FromHandle((HBRUSH)::SelectObject(m_hDC, b->GetSafeHandle())); }
    CFont* SelectObject(CFont* f) { return CFont::FromHandle((HFONT)::SelectObject(m_hDC, f->GetSafeHandle())); }
    // Works for memory DCs, and a bitmap can be selected into one DC at a time.
    CBitmap* SelectObject(CBitmap* b) { return CBitmap::FromHandle((HBITMAP)::SelectObject(m_hDC, b->GetSafeHandle())); }
    HGDIOBJ SelectObject(HGDIOBJ h) { return ::SelectObject(m_hDC, h); }
    CGdiObject* SelectStockObject(int index) { return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index))); }
    // GDI uses a copy of the region, so rgn may be changed or deleted afterwards. Its coordinates
    // are device units, unlike those of IntersectClipRect.
    int SelectClipRgn(CRgn* rgn) { return ::SelectClipRgn(m_hDC, (HRGN)rgn->GetSafeHandle()); }
    int SelectClipRgn(CRgn* rgn, int mode) { return ::ExtSelectClipRgn(m_hDC, (HRGN)rgn->GetSafeHandle(), mode); }
    // Clipping can shrink but not grow this way. Bracket it with SaveDC and RestoreDC to get the
    // wider area back.
    int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
    int IntersectClipRect(LPCRECT r) { return ::IntersectClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
    int ExcludeClipRect(int l, int t, int r, int b) { return ::ExcludeClipRect(m_hDC, l, t, r, b); }
    int ExcludeClipRect(LPCRECT r) { return ::ExcludeClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
    int GetClipBox(LPRECT r) const { return ::GetClipBox(m_hDC, r); }
    CFont* GetCurrentFont() const { return CFont::FromHandle((HFONT)::GetCurrentObject(m_hDC, OBJ_FONT)); }
    CBitmap* GetCurrentBitmap() const { return CBitmap::FromHandle((HBITMAP)::GetCurrentObject(m_hDC, OBJ_BITMAP)); }

    // Colours and modes.
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    // After choosing HALFTONE, call SetBrushOrg, or brush patterns may be misaligned.
    int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
    int SetROP2(int mode) { return ::SetROP2(m_hDC, mode); }
    UINT SetTextAlign(UINT flags) { return ::SetTextAlign(m_hDC, flags); }
    int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
    // Returns the previous origin so the caller can restore it later; the zeroed point is what
    // comes back if the call fails.
    CPoint SetViewportOrg(int x, int y) { POINT p = {}; ::SetViewportOrgEx(m_hDC, x, y, &p); return p; }
    CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
    CPoint GetViewportOrg() const { POINT p = {}; ::GetViewportOrgEx(m_hDC, &p); return p; }
    // Moves relative to the current origin and returns the old one. From (10, 20), an offset of
    // (5, 0) leaves (15, 20) and returns (10, 20).
    CPoint OffsetViewportOrg(int dx, int dy) { POINT p = {}; ::OffsetViewportOrgEx(m_hDC, dx, dy, &p); return p; }
    CPoint SetWindowOrg(int x, int y) { POINT p = {}; ::SetWindowOrgEx(m_hDC, x, y, &p); return p; }
    CPoint SetBrushOrg(int x, int y) { POINT p = {}; ::SetBrushOrgEx(m_hDC, x, y, &p); return p; }
    void LPtoDP(LPPOINT p, int n = 1) const { ::LPtoDP(m_hDC, p, n); }
    // A RECT is laid out as two consecutive points, left/top and right/bottom, so it is converted
    // as an array of 2.
    void LPtoDP(LPRECT r) const { ::LPtoDP(m_hDC, (LPPOINT)r, 2); }
    void DPtoLP(LPPOINT p, int n = 1) const { ::DPtoLP(m_hDC, p, n); }
    void DPtoLP(LPRECT r) const { ::DPtoLP(m_hDC, (LPPOINT)r, 2); }

    // Text.
    BOOL TextOut(int x, int y, LPCSTR s, int n) { return ::TextOutA(m_hDC, x, y, s, n); }
    BOOL TextOut(int x, int y, const CString& s) { return ::TextOutA(m_hDC, x, y, s, s.GetLength()); }
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT r, LPCSTR s, UINT n, LPINT dx = nullptr) {
        return ::ExtTextOutA(m_hDC, x, y, options, r, s, n, dx);
    }
    // A length of -1 means s is null-terminated. With DT_CALCRECT nothing is drawn and r is
    // resized to fit the text.
    int DrawText(LPCSTR s, int n, LPRECT r, UINT format) { return ::DrawTextA(m_hDC, s, n, r, format); }
    int DrawText(const CString& s, LPRECT r, UINT format) { return ::DrawTextA(m_hDC, s, s.GetLength(), r, format); }
    // Measures with the font now selected, so select the right one first. A failed call yields a
    // size of 0 by 0.
    CSize GetTextExtent(LPCSTR s, int n) const { SIZE sz = {}; ::GetTextExtentPoint32A(m_hDC, s, n, &sz); return sz; }
    CSize GetTextExtent(const CString& s) const { return GetTextExtent(s, s.GetLength()); }
    CSize GetOutputTextExtent(const CString& s) const { return GetTextExtent(s); }
    BOOL GetTextMetrics(LPTEXTMETRICA tm) const { return ::GetTextMetricsA(m_hDC, tm); }

    // Drawing.
    void FillRect(LPCRECT r, CBrush* b) { ::FillRect(m_hDC, r, (HBRUSH)b->GetSafeHandle()); }
    void FillRect(LPCRECT r, HBRUSH b) { ::FillRect(m_hDC, r, b); }
    // Fills without creating a brush: an empty string drawn with ETO_OPAQUE paints the rectangle
    // in the background colour. That colour is set for this one call and then put back, so later
    // text output is unaffected.
    void FillSolidRect(LPCRECT r, COLORREF c) {
        COLORREF old = ::SetBkColor(m_hDC, c);
        ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
        ::SetBkColor(m_hDC, old);
    }
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c) {
        RECT r = {x, y, x + cx, y + cy};
        FillSolidRect(&r, c);
    }
    void FrameRect(LPCRECT r, CBrush* b) { ::FrameRect(m_hDC, r, (HBRUSH)b->GetSafeHandle()); }
    // Turns edges into a size for the overload below: {2, 3, 12, 11} becomes x 2, y 3, width 10,
    // height 8.
    void Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight) {
        Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, topLeft, bottomRight);
    }
    // Draws a one-pixel frame from four thin fills. For a 10 by 8 box at (0, 0), the top covers
    // columns 0 to 8 and the left side rows 0 to 6.
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
        FillSolidRect(x, y, cx - 1, 1, topLeft);
        FillSolidRect(x, y, 1, cy - 1, topLeft);
        // The width of -1 grows back from the far edge: for the 10 by 8 box it gives left 10 and
        // right 9, which is column 9. The bottom fill covers row 7 likewise, so the bottomRight
        // colour owns the top-right and bottom-left corners.
        FillSolidRect(x + cx, y, -1, cy, bottomRight);
        FillSolidRect(x, y + cy, cx, -1, bottomRight);
    }
    BOOL DrawEdge(LPRECT r, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, r, edge, flags); }
    // Drawn by XOR, so a second call with the same rectangle erases the first.
    void DrawFocusRect(LPCRECT r) { ::DrawFocusRect(m_hDC, r); }
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
    // Outlines with the selected pen and fills with the selected brush; the right and bottom edges
    // are excluded.
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(LPCRECT r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
    BOOL RoundRect(int l, int t, int r, int b, int w, int h) { return ::RoundRect(m_hDC, l, t, r, b, w, h); }
    BOOL RoundRect(LPCRECT r, POINT p) { return ::RoundRect(m_hDC, r->left, r->top, r->right, r->bottom, p.x, p.y); }
    BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
    BOOL Ellipse(LPCRECT r) { return ::Ellipse(m_hDC, r->left, r->top, r->right, r->bottom); }
    // Returns the former position. LineTo starts from the position set here, moves it to its own
    // end point and leaves that last pixel undrawn.
    CPoint MoveTo(int x, int y) { POINT p = {}; ::MoveToEx(m_hDC, x, y, &p); return p; }
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT p) { return ::LineTo(m_hDC, p.x, p.y); }
    // Closes the shape and fills it, whereas Polyline leaves it open and unfilled.
    BOOL Polygon(const POINT* pts, int n) { return ::Polygon(m_hDC, pts, n); }
    BOOL Polyline(const POINT* pts, int n) { return ::Polyline(m_hDC, pts, n); }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    // Gives CLR_INVALID for a point outside the clipping region.
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    BOOL FillRgn(CRgn* rgn, CBrush* b) { return ::FillRgn(m_hDC, (HRGN)rgn->GetSafeHandle(), (HBRUSH)b->GetSafeHandle()); }
    BOOL FrameRgn(CRgn* rgn, CBrush* b, int w, int h) {
        return ::FrameRgn(m_hDC, (HRGN)rgn->GetSafeHandle(), (HBRUSH)b->GetSafeHandle(), w, h);
    }
    // Combines the selected brush with the destination according to rop, so no source DC is
    // involved.
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
        return ::BitBlt(m_hDC, x, y, w, h, src->GetSafeHdc(), sx, sy, rop);
    }
    // Opposite signs on the source and destination widths or heights mirror the image. The stretch
    // mode set on this DC decides how pixels are merged.
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
        return ::StretchBlt(m_hDC, x, y, w, h, src->GetSafeHdc(), sx, sy, sw, sh, rop);
    }
    BOOL TransparentBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, UINT transparent);
    BOOL AlphaBlend(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, BLENDFUNCTION blend);
    // The mesh is a void pointer because its element type depends on mode: GRADIENT_RECT for the
    // rectangle modes, GRADIENT_TRIANGLE for triangles.
    BOOL GradientFill(TRIVERTEX* v, ULONG nv, void* mesh, ULONG nm, DWORD mode);
};

class MFCAPI CPaintDC : public CDC {
public:
    // For use while handling WM_PAINT: BeginPaint also validates the update region, without which
    // Windows would keep sending the message. The window handle is stored so the destructor ends
    // painting on the same window.
    explicit CPaintDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd) { Attach(::BeginPaint(m_hWnd, &m_ps)); }
    ~CPaintDC() override {
        ::EndPaint(m_hWnd, &m_ps);
        // EndPaint has already released the DC. Clearing the handle here keeps the base destructor
        // from calling DeleteDC on it.
        Detach();
    }
    // Filled by BeginPaint; rcPaint tells the handler which area needs drawing. It must stay
    // intact, as EndPaint reads it again.
    PAINTSTRUCT m_ps;

protected:
    HWND m_hWnd;
};

class MFCAPI CClientDC : public CDC {
public:
    // A null wnd is allowed and gives a DC for the whole screen.
    explicit CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { Attach(::GetDC(m_hWnd)); }
    // Detach supplies the handle to release and empties the base object in one step, so ~CDC finds
    // nothing to delete. A DC from GetDC has to be released, not deleted.
    ~CClientDC() override { ::ReleaseDC(m_hWnd, Detach()); }

protected:
    HWND m_hWnd;
};

class MFCAPI CWindowDC : public CDC {
public:
    // Covers the whole window including caption and borders, with the origin at the window's
    // top-left corner rather than the client area's.
    explicit CWindowDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { Attach(::GetWindowDC(m_hWnd)); }
    ~CWindowDC() override { ::ReleaseDC(m_hWnd, Detach()); }

protected:
    HWND m_hWnd;
};

// Pass the window or screen DC here rather than a fresh memory DC: that one still holds its
// monochrome bitmap, so the result would be monochrome too.
inline BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int w, int h) {
    return Attach(::CreateCompatibleBitmap(dc->GetSafeHdc(), w, h));
}
