// The pager below a list: the total, previous / next and page buttons. A
// chosen page is sent (not posted) to the owner as WM_PAGE_CHANGE with the
// page in lParam; the owner then sets the pager with SetContrlOption.
#pragma once
#include "QuarnSkinDef.h"
#include <vector>

class QNSKINAPI CQnPageOptionDlg : public CWnd {
    DECLARE_DYNAMIC(CQnPageOptionDlg)
public:
    CQnPageOptionDlg();
    ~CQnPageOptionDlg() override;

    // Creates the pager as a hidden child of owner.
    BOOL CreatePageOptCtrl(CWnd* owner, UINT id = 0);
    void EnablePageBtns(BOOL enable);
    BOOL IsPageBtnsEnabled() const { return m_bEnabled; }
    // Current page (1-based; 0 with no pages), total rows and page size;
    // enables the buttons when there is a page.
    void SetContrlOption(int page, int total, int pageSize);
    int GetCurPage() const { return m_nPage; }
    int GetPageCount() const;
    int GetTotal() const { return m_nTotal; }

    // A page button's rectangle in client coordinates (empty when that page
    // has no button); page 0 / -1 are the previous / next buttons.
    CRect GetPageButtonRect(int page) const;
    enum { PAGE_PREV = 0, PAGE_NEXT = -1 };

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    struct Button {
        CRect rect;
        int target;   // page it leads to; 0 for a gap
        int kind;     // 0 page, 1 previous, 2 next, 3 gap
        CString label;
    };
    std::vector<Button> Layout(HDC dc) const;
    void Paint(HDC dc);
    void Choose(int page);

    HWND m_hOwner;
    int m_nPage;
    int m_nTotal;
    int m_nPageSize;
    BOOL m_bEnabled;
    int m_nHot;  // index into the layout, -1 none
    int m_nPressed;
    BOOL m_bTracking;
    bool* m_pDeleted;  // set by the destructor while Choose waits for the owner

    DECLARE_MESSAGE_MAP()
};
