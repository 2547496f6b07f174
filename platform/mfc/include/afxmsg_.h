// Message-map entry macros and their thunks (included by afxwin.h).
//
// Each macro names the handler as a pointer to member (&ThisClass::OnSize,
// or the pointer given: ON_BN_CLICKED(IDOK, &CMyDlg::OnOk)), converts it to
// the one signature its message has (a mismatch does not compile), and
// instantiates a thunk that unpacks wParam/lParam for it.
#pragma once

namespace mfcsig {
using Void = void();
using Bool = BOOL();
using Create = int(LPCREATESTRUCTA);
using Size = void(UINT, int, int);
using Move = void(int, int);
using EraseBkgnd = BOOL(CDC*);
using Timer = void(UINT_PTR);
using Mouse = void(UINT, CPoint);
using MouseWheel = BOOL(UINT, short, CPoint);
using SetCursor = BOOL(CWnd*, UINT, UINT);
using CtlColor = HBRUSH(CDC*, CWnd*, UINT);
using CtlColorReflect = HBRUSH(CDC*, UINT);
using DrawItem = void(int, LPDRAWITEMSTRUCT);
using MeasureItem = void(int, LPMEASUREITEMSTRUCT);
using Scroll = void(UINT, UINT, CScrollBar*);
using ScrollReflect = void(UINT, UINT);
using Key = void(UINT, UINT, UINT);
using Focus = void(CWnd*);
using NcHitTest = LRESULT(CPoint);
using NcCalcSize = void(BOOL, NCCALCSIZE_PARAMS*);
using NcActivate = BOOL(BOOL);
using MinMax = void(MINMAXINFO*);
using WindowPos = void(WINDOWPOS*);
using ShowWindow = void(BOOL, UINT);
using Activate = void(UINT, CWnd*, BOOL);
using SysCommand = void(UINT, LPARAM);
using GetDlgCode = UINT();
using ContextMenu = void(CWnd*, CPoint);
using Enable = void(BOOL);
using SetFont = void(CFont*, BOOL);
using Message = LRESULT(WPARAM, LPARAM);
using CommandRange = void(UINT);
using CommandEx = BOOL(UINT);
using Notify = void(NMHDR*, LRESULT*);
using NotifyRange = void(UINT, NMHDR*, LRESULT*);
using NotifyEx = BOOL(UINT, NMHDR*, LRESULT*);
using NotifyReflectEx = BOOL(NMHDR*, LRESULT*);
}  // namespace mfcsig

namespace mfcmap {
// Generates one function template per signature, so the member pointer F is a compile-time
// argument and each handler gets its own plain function that a map entry can store. The
// static_cast is unchecked: target has to be an object of class C, or of a class derived from it.
// A body that runs to its end reports TRUE (handled), and a body can return FALSE early to
// decline. *res keeps the caller's value unless the body writes it. A body must not hold a comma
// outside parentheses, because the preprocessor would split it into another argument.
#define MFC_THUNK(name, body)                                                                  \
    template <class C, ::mfcsig::name C::*F>                                                   \
    BOOL name(CCmdTarget* target, UINT msg, WPARAM wp, LPARAM lp, LRESULT* res) {              \
        C* self = static_cast<C*>(target);                                                     \
        (void)msg; (void)wp; (void)lp; (void)res;                                              \
        body;                                                                                  \
        return TRUE;                                                                           \
    }

// Thunks for handlers that return a value copy it to *res; the void ones mostly leave *res alone.
// Packed coordinates go through short before widening, so the word 0xFFF6 arrives as -10 and not
// as 65526. The colour thunks derive the control type by subtraction: WM_CTLCOLORSTATIC (0x0138)
// minus WM_CTLCOLORMSGBOX (0x0132) gives 6, which is CTLCOLOR_STATIC.
MFC_THUNK(Void, (self->*F)())
MFC_THUNK(Bool, if (!(self->*F)()) return FALSE)
MFC_THUNK(Create, *res = (self->*F)(reinterpret_cast<LPCREATESTRUCTA>(lp)))
MFC_THUNK(Size, (self->*F)((UINT)wp, (short)LOWORD(lp), (short)HIWORD(lp)))
MFC_THUNK(Move, (self->*F)((short)LOWORD(lp), (short)HIWORD(lp)))
MFC_THUNK(EraseBkgnd, *res = (self->*F)(CDC::FromHandle((HDC)wp)))
MFC_THUNK(Timer, (self->*F)((UINT_PTR)wp))
MFC_THUNK(Mouse, (self->*F)((UINT)wp, CPoint(lp)))
MFC_THUNK(MouseWheel, *res = (self->*F)(LOWORD(wp), (short)HIWORD(wp), CPoint(lp)))
MFC_THUNK(SetCursor, *res = (self->*F)(CWnd::FromHandle((HWND)wp), LOWORD(lp), HIWORD(lp)))
MFC_THUNK(CtlColor, *res = (LRESULT)(self->*F)(CDC::FromHandle((HDC)wp), CWnd::FromHandle((HWND)lp),
                                               msg - WM_CTLCOLORMSGBOX))
// A reflected colour handler that returns no brush leaves it to the parent.
MFC_THUNK(CtlColorReflect, HBRUSH b = (self->*F)(CDC::FromHandle((HDC)wp), msg - WM_CTLCOLORMSGBOX);
          *res = (LRESULT)b; if (!b) return FALSE)
MFC_THUNK(DrawItem, (self->*F)((int)wp, reinterpret_cast<LPDRAWITEMSTRUCT>(lp)); *res = TRUE)
MFC_THUNK(MeasureItem, (self->*F)((int)wp, reinterpret_cast<LPMEASUREITEMSTRUCT>(lp)); *res = TRUE)
MFC_THUNK(Scroll, (self->*F)(LOWORD(wp), (short)HIWORD(wp), reinterpret_cast<CScrollBar*>(CWnd::FromHandle((HWND)lp))))
MFC_THUNK(ScrollReflect, (self->*F)(LOWORD(wp), (short)HIWORD(wp)))
MFC_THUNK(Key, (self->*F)((UINT)wp, LOWORD(lp), HIWORD(lp)))
MFC_THUNK(Focus, (self->*F)(CWnd::FromHandle((HWND)wp)))
MFC_THUNK(NcHitTest, *res = (self->*F)(CPoint(lp)))
MFC_THUNK(NcCalcSize, (self->*F)((BOOL)wp, reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)))
MFC_THUNK(NcActivate, *res = (self->*F)((BOOL)wp))
MFC_THUNK(MinMax, (self->*F)(reinterpret_cast<MINMAXINFO*>(lp)))
MFC_THUNK(WindowPos, (self->*F)(reinterpret_cast<WINDOWPOS*>(lp)))
MFC_THUNK(ShowWindow, (self->*F)((BOOL)wp, (UINT)lp))
MFC_THUNK(Activate, (self->*F)(LOWORD(wp), CWnd::FromHandle((HWND)lp), HIWORD(wp)))
MFC_THUNK(SysCommand, (self->*F)((UINT)wp, lp))
MFC_THUNK(GetDlgCode, *res = (self->*F)())
MFC_THUNK(ContextMenu, (self->*F)(CWnd::FromHandle((HWND)wp), CPoint(lp)))
MFC_THUNK(Enable, (self->*F)((BOOL)wp))
MFC_THUNK(SetFont, (self->*F)(CFont::FromHandle((HFONT)wp), (BOOL)lp))
MFC_THUNK(Message, *res = (self->*F)(wp, lp))
MFC_THUNK(CommandRange, (self->*F)(LOWORD(wp)))
MFC_THUNK(CommandEx, if (!(self->*F)(LOWORD(wp))) return FALSE)
MFC_THUNK(Notify, (self->*F)(reinterpret_cast<NMHDR*>(lp), res))
MFC_THUNK(NotifyRange, NMHDR* h = reinterpret_cast<NMHDR*>(lp); (self->*F)((UINT)h->idFrom, h, res))
MFC_THUNK(NotifyEx, NMHDR* h = reinterpret_cast<NMHDR*>(lp); if (!(self->*F)((UINT)h->idFrom, h, res)) return FALSE)
MFC_THUNK(NotifyReflectEx, if (!(self->*F)(reinterpret_cast<NMHDR*>(lp), res)) return FALSE)
#undef MFC_THUNK
}  // namespace mfcmap

// One entry: message, code, id range, thunk kind, handler.
#define MFC_ENTRY(msg, code, id, last, kind, fn) \
    {(UINT)(msg), (UINT)(code), (UINT)(id), (UINT)(last), nullptr, \
     &::mfcmap::kind<ThisClass, static_cast<::mfcsig::kind ThisClass::*>(fn)>},
// Window messages carry no notification code or control id, so those fields are zero. The handler
// name is fixed by the macro that uses this one, and ThisClass must name the map's class at the
// point of use. If the handler is overloaded, the static_cast in MFC_ENTRY picks the overload with
// the right signature.
#define MFC_WM(msg, kind, fn) MFC_ENTRY(msg, 0, 0, 0, kind, &ThisClass::fn)

// Window messages.
#define ON_WM_CREATE() MFC_WM(WM_CREATE, Create, OnCreate)
#define ON_WM_DESTROY() MFC_WM(WM_DESTROY, Void, OnDestroy)
#define ON_WM_NCDESTROY() MFC_WM(WM_NCDESTROY, Void, OnNcDestroy)
#define ON_WM_CLOSE() MFC_WM(WM_CLOSE, Void, OnClose)
// The handler gets no device context. It has to validate the update region itself, normally with
// BeginPaint and EndPaint, or Windows keeps sending WM_PAINT.
#define ON_WM_PAINT() MFC_WM(WM_PAINT, Void, OnPaint)
#define ON_WM_NCPAINT() MFC_WM(WM_NCPAINT, Void, OnNcPaint)
// The handler's BOOL becomes the message result; nonzero tells Windows that the background is
// already erased.
#define ON_WM_ERASEBKGND() MFC_WM(WM_ERASEBKGND, EraseBkgnd, OnEraseBkgnd)
// wParam is the resize type and lParam packs the client size: 0x00F00140 arrives as cx 320, cy
// 240.
#define ON_WM_SIZE() MFC_WM(WM_SIZE, Size, OnSize)
// Positions can be negative on a desktop with several monitors: lParam 0x0014FFF6 arrives as x
// -10, y 20.
#define ON_WM_MOVE() MFC_WM(WM_MOVE, Move, OnMove)
#define ON_WM_TIMER() MFC_WM(WM_TIMER, Timer, OnTimer)
// For client-area mouse messages wParam holds the MK_ key flags and the point is in client
// coordinates.
#define ON_WM_MOUSEMOVE() MFC_WM(WM_MOUSEMOVE, Mouse, OnMouseMove)
#define ON_WM_LBUTTONDOWN() MFC_WM(WM_LBUTTONDOWN, Mouse, OnLButtonDown)
#define ON_WM_LBUTTONUP() MFC_WM(WM_LBUTTONUP, Mouse, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() MFC_WM(WM_LBUTTONDBLCLK, Mouse, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() MFC_WM(WM_RBUTTONDOWN, Mouse, OnRButtonDown)
#define ON_WM_RBUTTONUP() MFC_WM(WM_RBUTTONUP, Mouse, OnRButtonUp)
#define ON_WM_MBUTTONDOWN() MFC_WM(WM_MBUTTONDOWN, Mouse, OnMButtonDown)
#define ON_WM_MBUTTONUP() MFC_WM(WM_MBUTTONUP, Mouse, OnMButtonUp)
// The high word of wParam is a signed distance: 0xFF880008 gives flags 8 (MK_CONTROL) and delta
// -120. Unlike the button messages, the point is in screen coordinates.
#define ON_WM_MOUSEWHEEL() MFC_WM(WM_MOUSEWHEEL, MouseWheel, OnMouseWheel)
// Windows sends the leave and hover messages after a request through TrackMouseEvent, and each
// request has to be renewed once it has fired.
#define ON_WM_MOUSELEAVE() MFC_WM(WM_MOUSELEAVE, Void, OnMouseLeave)
#define ON_WM_MOUSEHOVER() MFC_WM(WM_MOUSEHOVER, Mouse, OnMouseHover)
// The low word of lParam is the hit-test code and the high word the mouse message that caused
// this. Returning TRUE stops further cursor processing.
#define ON_WM_SETCURSOR() MFC_WM(WM_SETCURSOR, SetCursor, OnSetCursor)
// Win32 sends a separate WM_CTLCOLOR message for each control type, while the entry stores the
// single value WM_CTLCOLOR. The thunk still needs the specific message in msg, since it computes
// the control type from it.
#define ON_WM_CTLCOLOR() MFC_WM(WM_CTLCOLOR, CtlColor, OnCtlColor)
// The thunk sets the result to TRUE after the handler returns, so the handler has no result of its
// own to report. ON_WM_MEASUREITEM works the same way.
#define ON_WM_DRAWITEM() MFC_WM(WM_DRAWITEM, DrawItem, OnDrawItem)
#define ON_WM_MEASUREITEM() MFC_WM(WM_MEASUREITEM, MeasureItem, OnMeasureItem)
// The position comes from a 16-bit word and has meaning for the thumb codes. Code with a larger
// scroll range should read the position with GetScrollInfo.
#define ON_WM_HSCROLL() MFC_WM(WM_HSCROLL, Scroll, OnHScroll)
#define ON_WM_VSCROLL() MFC_WM(WM_VSCROLL, Scroll, OnVScroll)
// The handler gets the virtual key, the repeat count (low word of lParam) and the flags word with
// the scan code and previous key state.
#define ON_WM_KEYDOWN() MFC_WM(WM_KEYDOWN, Key, OnKeyDown)
#define ON_WM_KEYUP() MFC_WM(WM_KEYUP, Key, OnKeyUp)
// Shares the key thunk, but here the first argument is a character code, not a virtual key.
#define ON_WM_CHAR() MFC_WM(WM_CHAR, Key, OnChar)
#define ON_WM_SYSKEYDOWN() MFC_WM(WM_SYSKEYDOWN, Key, OnSysKeyDown)
// The window passed is the one losing the focus; for ON_WM_KILLFOCUS it is the one receiving it.
#define ON_WM_SETFOCUS() MFC_WM(WM_SETFOCUS, Focus, OnSetFocus)
#define ON_WM_KILLFOCUS() MFC_WM(WM_KILLFOCUS, Focus, OnKillFocus)
#define ON_WM_CAPTURECHANGED() MFC_ENTRY(WM_CAPTURECHANGED, 0, 0, 0, Focus, &ThisClass::OnCaptureChanged)
// The point is in screen coordinates, and the returned HT code becomes the message result.
#define ON_WM_NCHITTEST() MFC_WM(WM_NCHITTEST, NcHitTest, OnNcHitTest)
// In the non-client mouse messages the first argument is a hit-test code instead of key flags, and
// the point is in screen coordinates.
#define ON_WM_NCLBUTTONDOWN() MFC_WM(WM_NCLBUTTONDOWN, Mouse, OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() MFC_WM(WM_NCLBUTTONUP, Mouse, OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() MFC_WM(WM_NCLBUTTONDBLCLK, Mouse, OnNcLButtonDblClk)
#define ON_WM_NCMOUSEMOVE() MFC_WM(WM_NCMOUSEMOVE, Mouse, OnNcMouseMove)
// When the BOOL is FALSE, lParam points to a single RECT, so the handler may touch just rgrc[0] of
// the structure.
#define ON_WM_NCCALCSIZE() MFC_WM(WM_NCCALCSIZE, NcCalcSize, OnNcCalcSize)
#define ON_WM_NCACTIVATE() MFC_WM(WM_NCACTIVATE, NcActivate, OnNcActivate)
#define ON_WM_GETMINMAXINFO() MFC_WM(WM_GETMINMAXINFO, MinMax, OnGetMinMaxInfo)
// Changes the handler makes to the WINDOWPOS take effect here. In ON_WM_WINDOWPOSCHANGED the move
// is already done, and WM_SIZE and WM_MOVE come from its default processing.
#define ON_WM_WINDOWPOSCHANGING() MFC_WM(WM_WINDOWPOSCHANGING, WindowPos, OnWindowPosChanging)
#define ON_WM_WINDOWPOSCHANGED() MFC_WM(WM_WINDOWPOSCHANGED, WindowPos, OnWindowPosChanged)
#define ON_WM_SHOWWINDOW() MFC_WM(WM_SHOWWINDOW, ShowWindow, OnShowWindow)
#define ON_WM_ACTIVATE() MFC_WM(WM_ACTIVATE, Activate, OnActivate)
// wParam is passed on unmasked, and Windows uses its low four bits internally. Handlers should
// compare (id & 0xFFF0): 0xF012 becomes 0xF010, SC_MOVE.
#define ON_WM_SYSCOMMAND() MFC_WM(WM_SYSCOMMAND, SysCommand, OnSysCommand)
#define ON_WM_GETDLGCODE() MFC_WM(WM_GETDLGCODE, GetDlgCode, OnGetDlgCode)
// A menu opened from the keyboard has lParam -1, so the handler sees the point (-1, -1) and must
// choose a position itself.
#define ON_WM_CONTEXTMENU() MFC_WM(WM_CONTEXTMENU, ContextMenu, OnContextMenu)
#define ON_WM_ENABLE() MFC_WM(WM_ENABLE, Enable, OnEnable)
#define ON_WM_SETFONT() MFC_WM(WM_SETFONT, SetFont, OnSetFont)

// Any message, with the raw wParam/lParam.
#define ON_MESSAGE(msg, fn) MFC_ENTRY(msg, 0, 0, 0, Message, fn)
// A registered message gets its number at run time, so the entry stores the address of the
// variable instead of a value. The variable has to outlive the map. 0xC000 is the start of the
// registered message range and not the message itself.
#define ON_REGISTERED_MESSAGE(var, fn) \
    {0xC000, 0, 0, 0, &(var), &::mfcmap::Message<ThisClass, static_cast<::mfcsig::Message ThisClass::*>(fn)>},

// Commands (WM_COMMAND from menus, accelerators and controls).
#define ON_COMMAND(id, fn) MFC_ENTRY(WM_COMMAND, 0, id, id, Void, fn)
// A FALSE from the handler becomes the thunk's result, so the command counts as not handled. The
// handler receives the id and can serve several entries.
#define ON_COMMAND_EX(id, fn) MFC_ENTRY(WM_COMMAND, 0, id, id, CommandEx, fn)
// The range includes both ends, as the single-id macros show by storing id twice.
#define ON_COMMAND_RANGE(id, last, fn) MFC_ENTRY(WM_COMMAND, 0, id, last, CommandRange, fn)
#define ON_CONTROL(code, id, fn) MFC_ENTRY(WM_COMMAND, code, id, id, Void, fn)
#define ON_CONTROL_RANGE(code, id, last, fn) MFC_ENTRY(WM_COMMAND, code, id, last, CommandRange, fn)
// BN_CLICKED is 0, so this yields the same entry as ON_COMMAND with that id.
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
// Buttons send their focus notifications if they have the BS_NOTIFY style.
#define ON_BN_SETFOCUS(id, fn) ON_CONTROL(BN_SETFOCUS, id, fn)
#define ON_BN_KILLFOCUS(id, fn) ON_CONTROL(BN_KILLFOCUS, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
// Sent before the edit control redraws its changed text, whereas EN_CHANGE follows the redraw.
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_EDITUPDATE(id, fn) ON_CONTROL(CBN_EDITUPDATE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_CBN_SETFOCUS(id, fn) ON_CONTROL(CBN_SETFOCUS, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
// A static control sends clicks if it has the SS_NOTIFY style.
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)
#define ON_STN_DBLCLK(id, fn) ON_CONTROL(STN_DBLCLK, id, fn)

// Notifications (WM_NOTIFY).
#define ON_NOTIFY(code, id, fn) MFC_ENTRY(WM_NOTIFY, code, id, id, Notify, fn)
// The handler's id comes from the NMHDR's idFrom and not from wParam.
#define ON_NOTIFY_RANGE(code, id, last, fn) MFC_ENTRY(WM_NOTIFY, code, id, last, NotifyRange, fn)
#define ON_NOTIFY_EX(code, id, fn) MFC_ENTRY(WM_NOTIFY, code, id, id, NotifyEx, fn)
// Uses the same thunk as ON_NOTIFY_EX; just the stored id range differs.
#define ON_NOTIFY_EX_RANGE(code, id, last, fn) MFC_ENTRY(WM_NOTIFY, code, id, last, NotifyEx, fn)

// Reflected to the control that sent them. The plain forms take the
// notification; the _EX forms return FALSE to let the parent see it too.
#define ON_NOTIFY_REFLECT(code, fn) MFC_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0, Notify, fn)
// Adding WM_REFLECT_BASE keeps a reflected notification apart from one sent by the control's own
// children. The ids are zero because the control is handling its own message.
#define ON_NOTIFY_REFLECT_EX(code, fn) MFC_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0, NotifyReflectEx, fn)
#define ON_CONTROL_REFLECT(code, fn) MFC_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, Void, fn)
#define ON_CONTROL_REFLECT_EX(code, fn) MFC_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, Bool, fn)
// The handler is named CtlColor, without the On prefix. A null brush makes the thunk return FALSE.
#define ON_WM_CTLCOLOR_REFLECT() MFC_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0, CtlColorReflect, &ThisClass::CtlColor)
// The handler is HScroll and gets no scroll bar pointer, since the control itself is the sender.
#define ON_WM_HSCROLL_REFLECT() MFC_ENTRY(WM_REFLECT_BASE + WM_HSCROLL, 0, 0, 0, ScrollReflect, &ThisClass::HScroll)
#define ON_WM_VSCROLL_REFLECT() MFC_ENTRY(WM_REFLECT_BASE + WM_VSCROLL, 0, 0, 0, ScrollReflect, &ThisClass::VScroll)
