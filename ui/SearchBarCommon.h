// What both search bars and both advanced dialogs share: the background,
// the right-hand layout, the busy animation, the search box and the
// cascading category combo boxes.
#pragma once
#include <QuarnSkin.h>
#include <vector>
#include "CompRecords.h"
#include "NimbrelSearchUI.h"

// The maker's web site: the help links' target until the library window
// sets the one the service returns.
extern const char kSearchBarDefaultHelpUrl[];

namespace searchbar {

// The bar's gradient over its client area, through a memory DC.
BOOL PaintBackground(CWnd* bar, CDC* dc);
// The refresh/animation, advanced, query buttons and the search box, from
// the right edge of rc.
void LayoutRightGroup(const CRect& rc, CWnd* refresh, CWnd* gif, CWnd* advQuery, CWnd* query, CWnd* searchBox);
// A rectangle of rc's height shrunk to at most `limit`, centred.
CRect CentreTo(CRect r, int limit);
void SetupHelpLink(CHyperLink& link, const char* text);
void SetupRefreshAndGif(CSkinButton& refresh, CRichGif& gif, CRichGif::FILL_BK_FUN fill, CWnd* bar);
void CreateSearchBox(CQnAdvEdit& box, CWnd* bar, const CString& hint);
void ShowBusy(CSkinButton& refresh, CRichGif& gif);
void HideBusy(CWnd* bar, CSkinButton& refresh, CRichGif& gif);
// Enter searches, Esc is swallowed; FALSE for every other message.
BOOL HandleBarKey(MSG* msg, CQnAdvEdit& box, INimbrelSearchNotify* notify);

// The run-time control over a hidden placeholder of the template.
CRect PlaceholderRect(CWnd* dlg, UINT placeholderId);
void CreateCombo(CQnComboBox& combo, CWnd* dlg, UINT placeholderId, UINT id, DWORD extraStyle);
void CreateEdit(CQnEdit& edit, CWnd* dlg, UINT placeholderId, UINT id, UINT innerId);
void SetLabel(CRichStatic& label, const char* text);

// The cascading source / big type / small type choices of both dialogs.
struct CategoryCombos {
    const std::vector<CorpInfo>* corps = nullptr;
    CQnComboBox* source = nullptr;
    CQnComboBox* bigType = nullptr;
    CQnComboBox* smallType = nullptr;

    // Fills all three for a condition; the last match wins, no match is 0.
    void Init(int enterpriseId, const CString& bigTypeName, const CString& smallTypeName);
    void OnSourceChanged();
    void OnBigTypeChanged();
    // -1 for 不限.
    int EnterpriseId() const;
    // The shown texts, with 不限 / 任意构件 as empty.
    CString BigTypeName() const;
    CString SmallTypeName(bool afterDot) const;
    const CorpInfo* SelectedCorp() const;
    const BigTypeInfo* SelectedBigType() const;

private:
    void FillBigTypes(int select);
    void FillSmallTypes(int select);
};

}  // namespace searchbar
