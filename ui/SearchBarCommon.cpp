/*
 * Builds and places the bars' shared controls, swaps the refresh button for a busy animation, and
 * keeps three dependent category combo boxes in step. Controls are created or prepared first, and
 * LayoutRightGroup then gives them their places; the search box even starts with an empty
 * rectangle. CategoryCombos caches no choice: the combo selections are its state. The big type is
 * looked up through the selected source and the small types through the selected big type, so
 * refilling has to run from source downwards.
 */
#include "SearchBarCommon.h"
#include "MemDC.h"
#include "SearchBarIds.h"

// A const at namespace scope is local to its source file by default; the extern declaration in the
// included header is what makes this one visible elsewhere.
const char kSearchBarDefaultHelpUrl[] = "http://www.quarnsoft.com";

namespace searchbar {

namespace {
// Both texts are shown as item 0 and also compared with the combo text in BigTypeName and
// SmallTypeName, so a real type of the same name would read as no choice.
const char kAny[] = "不限";
const char kAnyComponent[] = "任意构件";
}  // namespace

BOOL PaintBackground(CWnd* bar, CDC* dc) {
    CRect client;
    bar->GetClientRect(&client);
    CMemDC mem(dc, &client);
    CGdiToolBox::DrawGraduateRect(&mem, client, 0xF5F2ED, 0xDFDCD8);
    return TRUE;
}

// Takes half the surplus off the top and half off the bottom: 0 to 50 with limit 28 gives 11 to
// 39. A rectangle already within the limit is returned unchanged.
CRect CentreTo(CRect r, int limit) {
    int h = r.Height();
    if (h > limit) {
        int d = (h - limit) / 2;
        r.top += d;
        r.bottom -= d;
    }
    return r;
}

// Works leftwards from rc.right, each place derived from the one before. With rc.right at 800 the
// refresh button spans 770 to 790, advanced 680 to 760, query 610 to 670 and the search box 400 to
// 600. The animation gets the refresh button's rectangle because ShowBusy and HideBusy show one in
// place of the other.
void LayoutRightGroup(const CRect& rc, CWnd* refresh, CWnd* gif, CWnd* advQuery, CWnd* query, CWnd* searchBox) {
    CRect refreshRc(rc.right - 10 - 20, rc.top, rc.right - 10, rc.bottom);
    refreshRc = CentreTo(refreshRc, 20);
    CRect advRc(refreshRc.left - 10 - 80, rc.top, refreshRc.left - 10, rc.bottom);
    advRc = CentreTo(advRc, 28);
    CRect queryRc(advRc.left - 70, advRc.top, advRc.left - 70 + 60, advRc.bottom);
    CRect boxRc(advRc.left - 80 - 200, rc.top, advRc.left - 80, rc.bottom);
    boxRc = CentreTo(boxRc, 28);
    refresh->MoveWindow(&refreshRc, TRUE);
    gif->MoveWindow(&refreshRc, TRUE);
    advQuery->MoveWindow(&advRc, TRUE);
    query->MoveWindow(&queryRc, TRUE);
    searchBox->MoveWindow(&boxRc, TRUE);
}

void SetupHelpLink(CHyperLink& link, const char* text) {
    link.SetLinkText(text);
    link.SetURL(kSearchBarDefaultHelpUrl);
    link.SetUnderLineWhenInit(1);
    link.SetUnderline(1);
    link.SetToolTipType(0);
}

void SetupRefreshAndGif(CSkinButton& refresh, CRichGif& gif, CRichGif::FILL_BK_FUN fill, CWnd* bar) {
    refresh.LoadQnSkinBtnPic(0);
    refresh.SetWindowText("");
    refresh.SetToolTipText("刷新");
    gif.SetFillCtrlBkFunPointer(fill, bar);
    gif.ShowWindow(SW_HIDE);
}

void CreateSearchBox(CQnAdvEdit& box, CWnd* bar, const CString& hint) {
    box.SetInnerEdit(new CQnInnerEdit, IDC_EDIT_SEARCH_INNER);
    box.Create(nullptr, "qnEdit", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), bar, IDC_EDIT_SEARCH);
    // These settings follow Create because EM_LIMITTEXT needs an existing edit window. The limit
    // holds for typed text only; text set by the program can be longer.
    if (CQnInnerEdit* inner = box.GetInnerEdit()) {
        inner->SetDefaultText(hint);
        inner->SetKillFocusTextColor(0x444444);
        inner->SendMessage(EM_LIMITTEXT, 100, 0);
    }
    box.SetQnSkinIcon();
    box.UpdateLayout();
}

void ShowBusy(CSkinButton& refresh, CRichGif& gif) {
    refresh.ShowWindow(SW_HIDE);
    gif.ShowWindow(SW_SHOW);
    // A result of 0 means there is nothing to play, so the button comes back; otherwise its place
    // on the bar would stay blank.
    if (gif.Load(0, QNSKIN_GIF_PIC) == 0) {
        gif.ShowWindow(SW_HIDE);
        refresh.ShowWindow(SW_SHOW);
        return;
    }
    gif.Draw();
}

void HideBusy(CWnd* bar, CSkinButton& refresh, CRichGif& gif) {
    gif.UnLoad();
    gif.ShowWindow(SW_HIDE);
    CRect r;
    // The hidden button still has its window rectangle, which is also the animation's. The bar
    // repaints that area at once, before the button reappears, so the last frame does not remain
    // behind it.
    refresh.GetWindowRect(&r);
    bar->ScreenToClient(&r);
    bar->InvalidateRect(&r, TRUE);
    bar->UpdateWindow();
    refresh.ShowWindow(SW_SHOW);
    refresh.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// The focus is not checked: Enter searches with the box's text whichever control the key was meant
// for, and an empty keyword is passed on too. Esc is consumed because an MFC dialog would
// otherwise turn it into a cancel command.
BOOL HandleBarKey(MSG* msg, CQnAdvEdit& box, INimbrelSearchNotify* notify) {
    if (msg->message != WM_KEYDOWN)
        return FALSE;
    if (msg->wParam == VK_ESCAPE)
        return TRUE;
    if (msg->wParam == VK_RETURN) {
        CString keyword;
        box.GetWindowText(keyword);
        if (notify)
            notify->OnSearch(keyword);
        return TRUE;
    }
    return FALSE;
}

// Returns client coordinates of the dialog, ready for Create, or an empty rectangle when no child
// has the id.
CRect PlaceholderRect(CWnd* dlg, UINT placeholderId) {
    // The template's static comes before every control made at run time,
    // so the first child with this id is the placeholder.
    CRect r(0, 0, 0, 0);
    for (HWND h = ::GetWindow(dlg->GetSafeHwnd(), GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if ((UINT)::GetDlgCtrlID(h) == placeholderId) {
            ::GetWindowRect(h, &r);
            dlg->ScreenToClient(&r);
            break;
        }
    }
    return r;
}

void CreateCombo(CQnComboBox& combo, CWnd* dlg, UINT placeholderId, UINT id, DWORD extraStyle) {
    combo.Create(nullptr, "qnComboBox", WS_CHILD | WS_VISIBLE | extraStyle, PlaceholderRect(dlg, placeholderId),
                 dlg, id);
}

void CreateEdit(CQnEdit& edit, CWnd* dlg, UINT placeholderId, UINT id, UINT innerId) {
    CRect r = PlaceholderRect(dlg, placeholderId);
    edit.SetInnerEdit(new CQnInnerEdit, innerId);
    edit.Create(nullptr, "qnEdit", WS_CHILD | WS_VISIBLE | WS_TABSTOP, r, dlg, id);
}

void SetLabel(CRichStatic& label, const char* text) {
    label.AddString(text, 0x444444, 12, 400, 0, 1, "");
}

// ---- CategoryCombos ----

const CorpInfo* CategoryCombos::SelectedCorp() const {
    // Item 0 is 不限, so item n stands for element n - 1. The test for less than 1 also covers -1,
    // no selection. The returned pointer leads into *corps and lasts only while that vector is
    // unchanged.
    int sel = source->GetCurSel();
    if (sel < 1 || !corps || sel > (int)corps->size())
        return nullptr;
    return &(*corps)[sel - 1];
}

const BigTypeInfo* CategoryCombos::SelectedBigType() const {
    const CorpInfo* corp = SelectedCorp();
    int sel = bigType->GetCurSel();
    if (!corp || sel < 1 || sel > (int)corp->bigTypes.size())
        return nullptr;
    return &corp->bigTypes[sel - 1];
}

// Reads the source combo through SelectedCorp, so the source selection must be set first. Without
// a selected source the list holds just 不限.
void CategoryCombos::FillBigTypes(int select) {
    bigType->ResetContent();
    bigType->AddString(kAny);
    if (const CorpInfo* corp = SelectedCorp())
        for (const BigTypeInfo& b : corp->bigTypes)
            bigType->AddString(b.typeName.c_str());
    bigType->SetCurSel(select);
}

void CategoryCombos::FillSmallTypes(int select) {
    smallType->ResetContent();
    smallType->AddString(kAnyComponent);
    if (const BigTypeInfo* big = SelectedBigType())
        for (const SmallTypeInfo& s : big->smallTypes)
            smallType->AddString(s.typeName.c_str());
    smallType->SetCurSel(select);
}

// Needs corps and the three combo pointers set. With enterprise ids 7 and 9, a condition of 9
// selects item 2, which is element 1. An id of -1 is never matched, and an unknown type name falls
// back to item 0 of its own list.
void CategoryCombos::Init(int enterpriseId, const CString& bigTypeName, const CString& smallTypeName) {
    source->ResetContent();
    source->AddString(kAny);
    int sel = 0;
    for (size_t i = 0; i < corps->size(); ++i) {
        source->AddString((*corps)[i].enterpriseName.c_str());
        if (enterpriseId != -1 && (*corps)[i].enterpriseId == enterpriseId)
            sel = (int)i + 1;
    }
    source->SetCurSel(sel);
    // Without a source there is nothing to choose below it, so both lower combos are emptied and
    // disabled, as in OnSourceChanged.
    if (sel == 0) {
        bigType->ResetContent();
        smallType->ResetContent();
        bigType->EnableWindow(FALSE);
        smallType->EnableWindow(FALSE);
        return;
    }
    const CorpInfo& corp = (*corps)[sel - 1];
    int big = 0;
    for (size_t i = 0; i < corp.bigTypes.size(); ++i)
        if (bigTypeName == corp.bigTypes[i].typeName.c_str())
            big = (int)i + 1;
    FillBigTypes(big);
    int small = 0;
    // Small types are compared only under a matched big type; this index lookup and FillSmallTypes
    // then agree on the same list.
    if (big != 0) {
        const BigTypeInfo& b = corp.bigTypes[big - 1];
        for (size_t i = 0; i < b.smallTypes.size(); ++i)
            if (smallTypeName == b.smallTypes[i].typeName.c_str())
                small = (int)i + 1;
    }
    FillSmallTypes(small);
}

void CategoryCombos::OnSourceChanged() {
    if (source->GetCurSel() <= 0) {
        bigType->ResetContent();
        smallType->ResetContent();
        bigType->EnableWindow(FALSE);
        smallType->EnableWindow(FALSE);
        return;
    }
    bigType->EnableWindow(TRUE);
    smallType->EnableWindow(TRUE);
    // Going back to item 0 drops a big type chosen under the previous source; the small types are
    // then refilled to match.
    FillBigTypes(0);
    OnBigTypeChanged();
}

void CategoryCombos::OnBigTypeChanged() { FillSmallTypes(0); }

int CategoryCombos::EnterpriseId() const {
    const CorpInfo* corp = SelectedCorp();
    return corp ? corp->enterpriseId : -1;
}

CString CategoryCombos::BigTypeName() const {
    CString name;
    bigType->GetWindowText(name);
    if (name == kAny)
        name.Empty();
    return name;
}

// With afterDot the text up to and including the first dot is cut, so "3.a.b" gives "a.b"; a text
// without a dot stays whole.
CString CategoryCombos::SmallTypeName(bool afterDot) const {
    CString name;
    smallType->GetWindowText(name);
    if (afterDot) {
        int dot = name.Find('.');
        if (dot >= 0)
            name = name.Mid(dot + 1);
    }
    if (name == kAnyComponent)
        name.Empty();
    return name;
}

}  // namespace searchbar
