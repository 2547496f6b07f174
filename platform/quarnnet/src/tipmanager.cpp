// The guide tip manager: one thread of its own with a hidden owner window
// and one popup per tip. The popups are owned (by the hidden WS_POPUP owner)
// and are popups themselves, so the host's main-window lookup never takes
// them; clicks reach the tip's handler on this thread.
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "CloudFunGuideMgr.h"
#include "CloudPicMng.h"
#include "internal.h"
#include "QuarnNetTest.h"

using namespace NS_CLOUD_FUN_GUIDE;

namespace {
// Shows guide tips as small popups and passes clicks on them to the tip's handler. Callers on
// other threads post or send messages to a hidden owner window, which Start creates together with
// its thread on first need. OwnerProc hands them to OnOwnerMessage, which adds, removes, shows and
// lays out tips, while TipProc paints and takes clicks. The tip list is touched on that thread
// alone and so needs no lock; the two switches are atomic because callers read them directly.
const char kOwnerClass[] = "QuarnNetTipOwner";
const char kTipClass[] = "QuarnNetTip";
// Pointers travel in lParam. WM_QN_SHOWTIP hands over a TipInfo that the receiver deletes;
// WM_QN_GETVIEW lends the caller's buffer while the sender is blocked.
const UINT WM_QN_SHOWTIP = WM_APP + 10;
const UINT WM_QN_ENABLE = WM_APP + 11;
const UINT WM_QN_NOTIFYOPENED = WM_APP + 12;
const UINT WM_QN_CLOSEALL = WM_APP + 13;
const UINT WM_QN_SYNC = WM_APP + 14;
const UINT WM_QN_GETVIEW = WM_APP + 15;
const UINT WM_QN_CLICK = WM_APP + 16;
const UINT WM_QN_PICREADY = WM_APP + 17;
const UINT WM_QN_COUNT = WM_APP + 18;

const int kTipWidth = 320;
const int kTipGap = 8;   // between tips and to the work area's edges
const int kMargin = 12;
// Two pictures just fill the width: 12 + 136 + 24 + 136 = 308, which leaves the margin of 12 in
// 320.
const int kPicW = 136, kPicH = 96;
const COLORREF kTextColour = 0x444444;
const COLORREF kHighlightColour = RGB(255, 102, 0);

// GDI+ flat API, started once on the manager thread.
typedef int GpStatus;
// GdiplusStartup reads this as its own input structure, so field order and sizes must stay as they
// are.
struct GdiplusStartupInputQN {
    UINT32 GdiplusVersion;
    void* DebugEventCallback;
    BOOL SuppressBackgroundThread;
    BOOL SuppressExternalCodecs;
};
extern "C" {
GpStatus WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInputQN* input, void* output);
GpStatus WINAPI GdipCreateBitmapFromFile(const WCHAR* file, void** bitmap);
GpStatus WINAPI GdipCreateHBITMAPFromBitmap(void* bitmap, HBITMAP* hbm, DWORD background);
GpStatus WINAPI GdipDisposeImage(void* image);
}

// Returns a bitmap the caller must delete with DeleteObject, or null when the picture cannot be
// loaded. The token has no lock, so calls belong on the manager's thread.
HBITMAP LoadPicture(const CString& path) {
    static ULONG_PTR token = 0;
    if (!token) {
        GdiplusStartupInputQN in = {1, nullptr, FALSE, FALSE};
        if (GdiplusStartup(&token, &in, nullptr) != 0) return nullptr;
    }
    // A file that is not there yet is an ordinary case; null lets AddTip ask for a download.
    if (path.IsEmpty() || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return nullptr;
    // The length -1 includes the terminating null, so "a.png" needs 6 characters.
    int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    std::wstring wide((size_t)(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, &wide[0], n);
    void* bitmap = nullptr;
    if (GdipCreateBitmapFromFile(wide.c_str(), &bitmap) != 0 || !bitmap) return nullptr;
    HBITMAP hbm = nullptr;
    if (GdipCreateHBITMAPFromBitmap(bitmap, &hbm, 0xFFFFFFFF) != 0) hbm = nullptr;
    // Disposing releases the file, so it can be replaced or deleted.
    GdipDisposeImage(bitmap);
    return hbm;
}

// Splits "a<HL>b</HL>c" into runs with their highlight flag.
std::vector<std::pair<std::string, bool>> SplitHighlight(const std::string& text) {
    std::vector<std::pair<std::string, bool>> runs;
    size_t pos = 0;
    bool hl = false;
    // `pos` may equal the size after a closing mark at the very end; substr then gives an empty
    // part, which is dropped. The search is only for the mark due next, so an unclosed <HL>
    // highlights the rest of the text.
    while (pos <= text.size()) {
        const char* mark = hl ? "</HL>" : "<HL>";
        size_t next = text.find(mark, pos);
        std::string part = text.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        if (!part.empty()) runs.push_back({part, hl});
        if (next == std::string::npos) break;
        pos = next + strlen(mark);
        hl = !hl;
    }
    return runs;
}

// Cuts at the last separator: "a\b\c.png" gives "a\b" and "c.png". Without a separator the folder
// is empty and the whole path is the name.
void SplitPath(const CString& path, CString& folder, CString& name) {
    std::string s = path.GetString();
    size_t cut = std::string::npos;
    for (size_t i = 0; i < s.size(); ++i) {
        // The second byte of a double-byte character can have the value of a backslash, so such
        // pairs are skipped whole.
        if (IsDBCSLeadByteEx(CP_ACP, (BYTE)s[i]) && i + 1 < s.size()) {
            ++i;
            continue;
        }
        if (s[i] == '\\' || s[i] == '/') cut = i;
    }
    folder = cut == std::string::npos ? CString() : CString(s.substr(0, cut).c_str());
    name = CString(cut == std::string::npos ? s.c_str() : s.substr(cut + 1).c_str());
}

// One tip with what it owns: popup, bitmaps, downloader, pane and tip data. The handler is not
// owned. It must be destroyed on the manager's thread, since DestroyWindow works only on the
// thread that created the window.
struct Tip {
    TipInfo info;
    HWND popup = nullptr;
    HBITMAP pictures[2] = {nullptr, nullptr};
    std::unique_ptr<CCloudPicMng> downloader;
    RECT textRect{}, closeRect{}, picRects[2]{};
    int height = 0;

    // Limited to two, the size of the picture arrays; further items are ignored.
    int PictureCount() const { return info.pane ? (int)std::min<size_t>(info.pane->items.size(), 2) : 0; }
    ~Tip() {
        // Transfers are told to stop before the rest goes. The downloader itself is destroyed
        // after this body, with the members.
        if (downloader) downloader->CancelAllThread();
        for (HBITMAP& b : pictures)
            if (b) DeleteObject(b);
        if (popup) DestroyWindow(popup);
        delete info.pane;
        delete info.tipData;
    }
};

class TipManager : public ICloudFunGuideMgr {
public:
    int ShowTip(const TipInfo& tip) override {
        std::unique_ptr<TipInfo> copy(new TipInfo(tip));
        if (!GuideOn() || !tip.pane || tip.tipKind != TIP_KIND_PIC_LIST || !Start()) {
            delete tip.pane;
            delete tip.tipData;
            return 0;
        }
        if (!PostMessageA(m_owner, WM_QN_SHOWTIP, 0, reinterpret_cast<LPARAM>(copy.get()))) {
            delete tip.pane;
            delete tip.tipData;
            return 0;
        }
        copy.release();
        return 1;
    }
    void CloseAllTips() override { Post(WM_QN_CLOSEALL, 0); }
    void NotifyTipOpened(int tipKind) override { Post(WM_QN_NOTIFYOPENED, (WPARAM)tipKind); }
    void EnableGuide(int enable) override { m_guideOverride = enable ? 1 : 0; }
    int IsGuideEnabled() override { return GuideOn() && m_tipsEnabled.load() ? 1 : 0; }
    int GetTipWaitArg(int) override { return qn::SettingInt("TipWaitMs", 30000); }
    int GetTipCount() override { return m_owner ? (int)SendMessageA(m_owner, WM_QN_COUNT, 0, 0) : 0; }
    int IsTipsEnabled() override {
        ++m_tipsEnabledQueries;
        return m_tipsEnabled.load();
    }
    int TipsEnabledQueries() const { return m_tipsEnabledQueries.load(); }
    void EnableTips(int enable) override {
        m_tipsEnabled = enable ? 1 : 0;
        Post(WM_QN_ENABLE, (WPARAM)(enable ? 1 : 0));
    }

    // Test hooks; they run on the manager's thread through its owner window.
    HWND Owner() {
        // Starting here lets the test functions work before the first tip was shown.
        Start();
        return m_owner;
    }
    DWORD ThreadId() {
        Start();
        return m_threadId;
    }

private:
    // A negative override means none was set, and the setting decides, with 1 as its fallback.
    bool GuideOn() {
        int o = m_guideOverride.load();
        return o >= 0 ? o != 0 : qn::SettingInt("GuideEnabled", 1) != 0;
    }

    // Does nothing before the thread exists, since there are no tips to act on. The lock makes it
    // wait for a Start in progress on another thread.
    void Post(UINT msg, WPARAM wp) {
        std::lock_guard<std::mutex> lock(m_startMutex);
        if (m_owner) PostMessageA(m_owner, msg, wp, 0);
    }

    bool Start() {
        std::lock_guard<std::mutex> lock(m_startMutex);
        if (m_owner) return true;
        // The thread and its windows run this library's code for the rest of
        // the process: it stays loaded even when its last user frees it.
        HMODULE self = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCSTR>(&ThreadProc), &self);
        HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_readyEvent = ready;
        HANDLE h = CreateThread(nullptr, 0, ThreadProc, this, 0, &m_threadId);
        if (!h) {
            CloseHandle(ready);
            return false;
        }
        HANDLE both[2] = {ready, h};
        WaitForMultipleObjects(2, both, FALSE, INFINITE);
        CloseHandle(h);
        CloseHandle(ready);
        return m_owner != nullptr;
    }

    static DWORD WINAPI ThreadProc(LPVOID p) {
        TipManager* self = static_cast<TipManager*>(p);
        self->RegisterClasses();
        HWND owner = CreateWindowExA(WS_EX_TOOLWINDOW, kOwnerClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                     qn::Module(), self);
        // Must be stored before the event is set, because Start reads it as soon as it wakes.
        self->m_owner = owner;
        SetEvent(self->m_readyEvent);
        if (!owner) return 1;
        MSG msg;
        // Ends on WM_QUIT (0) as well as on an error (-1).
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        return 0;
    }

    void RegisterClasses() {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = qn::Module();
        wc.lpszClassName = kOwnerClass;
        RegisterClassA(&wc);
        // The structure is reused, so the instance handle set above also applies to the tip class.
        wc.lpfnWndProc = TipProc;
        wc.hCursor = LoadCursor(nullptr, IDC_HAND);
        wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = kTipClass;
        RegisterClassA(&wc);
    }

    static LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        // The manager pointer arrives with the creation data. Messages before this one find null
        // and take the default path.
        if (msg == WM_NCCREATE)
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        TipManager* self = reinterpret_cast<TipManager*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (self) {
            LRESULT result = 0;
            if (self->OnOwnerMessage(msg, wp, lp, result)) return result;
        }
        return DefWindowProcA(hwnd, msg, wp, lp);
    }

    static LRESULT CALLBACK TipProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        TipManager* self = &Instance();
        // Null while the popup is being created or destroyed, because it is not in the list then;
        // such messages get the default handling.
        Tip* tip = self->FindTip(hwnd);
        switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (tip) self->Paint(*tip, dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_LBUTTONUP:
            // LOWORD and HIWORD are unsigned; the casts to short restore negative coordinates.
            if (tip) self->OnClick(tip, POINT{(short)LOWORD(lp), (short)HIWORD(lp)});
            return 0;
        case WM_MOUSEACTIVATE:
            // A click on a tip does not take the activation away from the host's window.
            return MA_NOACTIVATE;
        }
        return DefWindowProcA(hwnd, msg, wp, lp);
    }

public:
    static TipManager& Instance() {
        static TipManager* mgr = new TipManager;   // lives to the end of the process
        return *mgr;
    }

private:
    Tip* FindTip(HWND popup) {
        for (auto& t : m_tips)
            if (t->popup == popup) return t.get();
        return nullptr;
    }

    // True means handled, with `result` as the answer for SendMessageA; false sends the message on
    // to DefWindowProcA.
    bool OnOwnerMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
        switch (msg) {
        case WM_QN_SHOWTIP:
            AddTip(reinterpret_cast<TipInfo*>(lp));
            return true;
        case WM_QN_ENABLE:
            // Showing without activation keeps the user's focus where it is.
            for (auto& t : m_tips) ShowWindow(t->popup, wp ? SW_SHOWNOACTIVATE : SW_HIDE);
            return true;
        case WM_QN_NOTIFYOPENED:
            RemoveTips([wp](const Tip& t) { return t.info.tipKind == (int)wp; });
            return true;
        case WM_QN_CLOSEALL:
            RemoveTips([](const Tip&) { return true; });
            return true;
        case WM_QN_SYNC:
            // The event is not closed here, as the waiting side does that after it wakes.
            SetEvent(reinterpret_cast<HANDLE>(lp));
            return true;
        case WM_QN_COUNT:
            result = (LRESULT)m_tips.size();
            return true;
        case WM_QN_GETVIEW:
            result = FillView((int)wp, reinterpret_cast<QNTestTipView*>(lp));
            return true;
        case WM_QN_CLICK:
            result = PostClick((int)wp, (int)lp);
            return true;
        case WM_QN_PICREADY:
            OnPictureArrived(*reinterpret_cast<const CString*>(lp));
            return true;
        }
        return false;
    }

    void AddTip(TipInfo* info) {
        std::unique_ptr<Tip> tip(new Tip);
        tip->info = *info;
        delete info;
        int pics = tip->PictureCount();
        tip->height = pics ? 96 + kPicH + 24 : 96;
        tip->closeRect = {kTipWidth - 26, 4, kTipWidth - 6, 24};
        tip->textRect = {kMargin, 30, kTipWidth - kMargin, 86};
        for (int i = 0; i < pics; ++i) {
            int x = kMargin + i * (kPicW + 24);
            tip->picRects[i] = {x, 90, x + kPicW, 90 + kPicH};
        }
        tip->popup = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kTipClass, "", WS_POPUP | WS_BORDER, 0, 0,
                                     kTipWidth, tip->height, m_owner, nullptr, qn::Module(), nullptr);
        for (int i = 0; i < pics; ++i) {
            const PicListItem& item = tip->info.pane->items[(size_t)i];
            tip->pictures[i] = LoadPicture(item.localPath);
            if (!tip->pictures[i] && !item.picInfo.downloadURLList.empty()) {
                CString folder, name;
                SplitPath(item.localPath, folder, name);
                if (!tip->downloader) tip->downloader.reset(new CCloudPicMng(false, folder));
                if (tip->downloader->GetFolder() == folder)
                    tip->downloader->GetPic(name, item.picInfo.md5, item.picInfo.downloadURLList, item.picInfo.size,
                                            WM_QN_PICREADY, m_owner);
            }
        }
        m_tips.push_back(std::move(tip));
        // A tip stacked past the top of the work area could never be seen
        // or clicked, yet would keep its window, pictures and records: the
        // oldest give way.
        while (m_tips.size() > 1 && !StackFits()) RemoveTip(m_tips.front().get());
        Layout();
        if (m_tipsEnabled.load()) ShowWindow(m_tips.back()->popup, SW_SHOWNOACTIVATE);
    }

    // Whether the stack Layout builds stays inside the work area.
    bool StackFits() {
        RECT area;
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        int top = area.bottom;
        for (auto& t : m_tips) top -= kTipGap + t->height;
        return top >= area.top;
    }

    // Stacks the tips upwards from the bottom right of the work area.
    void Layout() {
        RECT area;
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        int y = area.bottom;
        for (auto& t : m_tips) {
            y -= kTipGap + t->height;
            SetWindowPos(t->popup, HWND_TOPMOST, area.right - kTipWidth - kTipGap, y, kTipWidth, t->height,
                         SWP_NOACTIVATE | SWP_NOSIZE);
        }
    }

    // Several tips may wait for the same file. Each loads a bitmap of its own, because ~Tip
    // deletes the bitmaps it holds.
    void OnPictureArrived(const CString& path) {
        for (auto& t : m_tips)
            for (int i = 0; i < t->PictureCount(); ++i)
                if (!t->pictures[i] && t->info.pane->items[(size_t)i].localPath.CompareNoCase(path) == 0) {
                    t->pictures[i] = LoadPicture(path);
                    InvalidateRect(t->popup, nullptr, TRUE);
                }
    }

    void Paint(Tip& tip, HDC dc) {
        SetBkMode(dc, TRANSPARENT);
        HFONT normal = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
        LOGFONTA lf;
        GetObjectA(normal, sizeof lf, &lf);
        lf.lfWeight = FW_BOLD;
        // The stock font is shared and has no bold variant here, so a bold copy is made for this
        // paint and deleted at its end.
        HFONT bold = CreateFontIndirectA(&lf);
        HGDIOBJ old = SelectObject(dc, bold);
        SetTextColor(dc, kTextColour);
        const PicListPaneInfo& pane = *tip.info.pane;
        RECT title = {kMargin, 8, kTipWidth - 30, 26};
        // DT_NOPREFIX shows an '&' in the title as it is instead of underlining the next letter.
        DrawTextA(dc, pane.title, -1, &title, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        DrawTextA(dc, "×", -1, &tip.closeRect, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
        // The text wraps character by character; highlighted runs in bold colour.
        int x = tip.textRect.left, y = tip.textRect.top;
        TEXTMETRICA tm;
        SelectObject(dc, normal);
        GetTextMetricsA(dc, &tm);
        for (const auto& run : SplitHighlight(pane.text.GetString())) {
            SelectObject(dc, run.second ? bold : normal);
            SetTextColor(dc, run.second ? kHighlightColour : kTextColour);
            const std::string& s = run.first;
            for (size_t i = 0; i < s.size();) {
                // A double-byte character is measured and drawn as one unit; half of it would
                // print as garbage. A lead byte at the very end counts as one byte.
                size_t len = (IsDBCSLeadByteEx(CP_ACP, (BYTE)s[i]) && i + 1 < s.size()) ? 2 : 1;
                SIZE sz;
                GetTextExtentPoint32A(dc, s.c_str() + i, (int)len, &sz);
                // The text runs from 12 to 308. A character 14 wide at x = 300 would end at 314,
                // so it starts the next line at 12.
                if (x + sz.cx > tip.textRect.right) {
                    x = tip.textRect.left;
                    y += tm.tmHeight + 2;
                }
                // Lines that no longer fit into the text area are left out, so they cannot run
                // into the pictures.
                if (y + tm.tmHeight <= tip.textRect.bottom) TextOutA(dc, x, y, s.c_str() + i, (int)len);
                x += sz.cx;
                i += len;
            }
        }
        SelectObject(dc, normal);
        SetTextColor(dc, kTextColour);
        for (int i = 0; i < tip.PictureCount(); ++i) {
            RECT r = tip.picRects[i];
            if (tip.pictures[i]) {
                BITMAP bm;
                GetObjectA(tip.pictures[i], sizeof bm, &bm);
                HDC mem = CreateCompatibleDC(dc);
                HGDIOBJ oldBmp = SelectObject(mem, tip.pictures[i]);
                SetStretchBltMode(dc, HALFTONE);
                // Scales to the fixed 136 by 96 field without keeping the picture's proportions.
                StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, 0, 0, bm.bmWidth, bm.bmHeight,
                           SRCCOPY);
                // The bitmap must leave the memory DC before that is deleted, since it can be
                // selected into only one DC at a time and is needed for the next paint.
                SelectObject(mem, oldBmp);
                DeleteDC(mem);
            } else {
                FrameRect(dc, &r, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
            }
            RECT cap = {r.left, r.bottom + 2, r.right, r.bottom + 20};
            DrawTextA(dc, pane.items[(size_t)i].caption, -1, &cap,
                      DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        // Takes the bold font out of the DC; a font that is still selected must not be deleted.
        SelectObject(dc, old);
        DeleteObject(bold);
    }

    // Tests the close box first, then the pictures, and treats the rest as a click on the tip.
    // RemoveTip destroys `tip`, so nothing may use it afterwards. The handler runs on this thread;
    // its calls to CloseAllTips or NotifyTipOpened are merely queued and do not free the tip under
    // it.
    void OnClick(Tip* tip, POINT pt) {
        // The tip closes with any click; its records go after the handler ran.
        ITipEventHandler* handler = tip->info.handler;
        if (PtInRect(&tip->closeRect, pt)) {
            RemoveTip(tip);
            return;
        }
        for (int i = 0; i < tip->PictureCount(); ++i)
            if (PtInRect(&tip->picRects[i], pt)) {
                if (handler) handler->OnPicItemClick(tip->info.pane->items[(size_t)i].data, tip->info.tipData);
                RemoveTip(tip);
                return;
            }
        if (handler) handler->OnTipClick(tip->info.tipData);
        RemoveTip(tip);
    }

    void RemoveTip(Tip* tip) {
        RemoveTips([tip](const Tip& t) { return &t == tip; });
    }

    // Takes the tips out of the list before destroying them: destroying a
    // popup sends it messages, which look the list up.
    template <class Pred>
    void RemoveTips(Pred pred) {
        std::vector<std::unique_ptr<Tip>> gone, kept;
        // The order of the remaining tips is kept, so they keep their order on screen.
        for (auto& t : m_tips) (pred(*t) ? gone : kept).push_back(std::move(t));
        m_tips.swap(kept);
        gone.clear();
        // Moves the remaining tips down into the gaps.
        Layout();
    }

    // Runs on the manager's thread while the sender is blocked, so it can write straight into the
    // caller's structure. Texts too long for their fields are cut. An index out of range or a null
    // view gives FALSE.
    BOOL FillView(int index, QNTestTipView* view) {
        if (index < 0 || index >= (int)m_tips.size() || !view) return FALSE;
        Tip& t = *m_tips[(size_t)index];
        ZeroMemory(view, sizeof *view);
        view->popup = t.popup;
        view->tipKind = t.info.tipKind;
        lstrcpynA(view->title, t.info.pane->title, sizeof view->title);
        lstrcpynA(view->text, t.info.pane->text, sizeof view->text);
        // Joins the highlighted runs without a separator: "a<HL>b</HL>c<HL>d</HL>" gives "bd".
        std::string hl;
        for (const auto& run : SplitHighlight(t.info.pane->text.GetString()))
            if (run.second) hl += run.first;
        lstrcpynA(view->highlighted, hl.c_str(), sizeof view->highlighted);
        view->pictureCount = t.PictureCount();
        for (int i = 0; i < view->pictureCount; ++i) {
            view->pictureLoaded[i] = t.pictures[i] != nullptr;
            lstrcpynA(view->captions[i], t.info.pane->items[(size_t)i].caption, sizeof view->captions[i]);
        }
        return TRUE;
    }

    // Posts real mouse messages, so the click takes the same path as the user's. It returns before
    // the click is handled; QNTest_SyncTipThread can wait for that. Hidden popups and pictures
    // that do not exist are refused.
    BOOL PostClick(int index, int picture) {
        if (index < 0 || index >= (int)m_tips.size()) return FALSE;
        Tip& t = *m_tips[(size_t)index];
        if (!IsWindowVisible(t.popup) || picture >= t.PictureCount()) return FALSE;
        // A negative `picture` clicks the text. The centre of the text area is (160, 58), that of
        // the first picture (80, 138).
        RECT r = picture < 0 ? t.textRect : t.picRects[picture];
        LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        PostMessageA(t.popup, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageA(t.popup, WM_LBUTTONUP, 0, at);
        return TRUE;
    }

    std::mutex m_startMutex;
    HWND m_owner = nullptr;
    DWORD m_threadId = 0;
    HANDLE m_readyEvent = nullptr;
    std::atomic<int> m_tipsEnabled{1};
    std::atomic<int> m_tipsEnabledQueries{0};
    // -1 means no override; EnableGuide stores 0 or 1.
    std::atomic<int> m_guideOverride{-1};
    std::vector<std::unique_ptr<Tip>> m_tips;   // manager's thread only
};
}  // namespace

// The manager is shared and must not be deleted by the caller.
ICloudFunGuideMgr* CCloudFunGuideMgrCreator::GetCloudFunGuideMgr() { return &TipManager::Instance(); }

extern "C" QNNETAPI int QNTest_GetTipCount() { return TipManager::Instance().GetTipCount(); }

extern "C" QNNETAPI BOOL QNTest_GetTip(int index, QNTestTipView* view) {
    // Sent and not posted, because `view` has to stay valid until it is filled.
    return (BOOL)SendMessageA(TipManager::Instance().Owner(), WM_QN_GETVIEW, (WPARAM)index, (LPARAM)view);
}

extern "C" QNNETAPI BOOL QNTest_ClickTip(int index, int picture) {
    // Sending makes the call wait for the checks in PostClick, but not for the click itself.
    return (BOOL)SendMessageA(TipManager::Instance().Owner(), WM_QN_CLICK, (WPARAM)index, (LPARAM)picture);
}

extern "C" QNNETAPI int QNTest_GetTipsEnabledQueries() { return TipManager::Instance().TipsEnabledQueries(); }

extern "C" QNNETAPI DWORD QNTest_GetTipThreadId() { return TipManager::Instance().ThreadId(); }

// Posted, so it is handled after everything posted before it.
extern "C" QNNETAPI BOOL QNTest_SyncTipThread(DWORD timeoutMs) {
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // If posting fails, no handler will use the event, so it is closed at once.
    if (!PostMessageA(TipManager::Instance().Owner(), WM_QN_SYNC, 0, reinterpret_cast<LPARAM>(done))) {
        CloseHandle(done);
        return FALSE;
    }
    if (WaitForSingleObject(done, timeoutMs) != WAIT_OBJECT_0) return FALSE;   // the event stays for the late handler
    // The handler does not touch the event after signalling it, so it can be closed here.
    CloseHandle(done);
    return TRUE;
}
