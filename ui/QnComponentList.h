// The component list and its picture cell. The cell tells its owner (the
// library window) when the cursor enters the drawn picture and when it
// leaves the cell, with a synchronous WM_COMP_PIC_HOVER. UI thread only.
#pragma once
#include "NimbrelUiApi.h"
#include "QnListCtrl.h"

#ifndef WM_COMP_PIC_HOVER
#define WM_COMP_PIC_HOVER (WM_USER + 1000)  // wParam: PIC_HOVER_INFO*, sent
#endif

// The block WM_COMP_PIC_HOVER points to; valid during the call only. With
// show false nothing else is set.
struct PIC_HOVER_INFO {
    bool show;
    HBITMAP bitmap;
    RECT picRect;  // the drawn picture, screen coordinates
    POINT cursor;  // the entering move, list client coordinates
};

class NIMBREL_UI_API CQnCompPicCtrl : public CLCBaseCtrl {
public:
    CQnCompPicCtrl();
    CQnCompPicCtrl(const CQnCompPicCtrl& other);
    CQnCompPicCtrl& operator=(const CQnCompPicCtrl& other);
    ~CQnCompPicCtrl() override;

    // Draws the picture scaled to the cell height (capped 3 pixels inside
    // each side), centred, and records that rectangle.
    void DrawItemCtrl(CDC* dc, const CRect& cell) override;
    void OnMouseMove(void* mouseEvent) override;
    void OnMouseLeave() override;
    void OnLButtonDown(void* mouseEvent) override;
    void OnLButtonUp(void* mouseEvent) override;

    HBITMAP bitmap;  // not owned: the window's picture cache owns it
    CWnd* owner;     // receives WM_COMP_PIC_HOVER
    bool hover;      // from the enter report until the next leave

private:
    void Report(PIC_HOVER_INFO& info);
};

class CQnComponentList : public CQnListCtrl {
    DECLARE_DYNAMIC(CQnComponentList)
public:
    CQnComponentList();
    ~CQnComponentList() override;

    // Puts a new picture cell into (row, col); 0 when there is no such row,
    // row or col is negative, or col is not below the column count.
    virtual int ReplaceSubItemWithPicture(int row, int col, BOOL redraw, HBITMAP bitmap, CWnd* owner);

    DECLARE_MESSAGE_MAP()
};
