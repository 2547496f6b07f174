// The hover preview of the library window: a captionless popup that shows
// one bitmap stretched over its client area and hands mouse-wheel turns on
// to the component list, so the list keeps scrolling under the preview.
#pragma once
#include <afxwin.h>

#ifndef IDD_BIG_PIC
#define IDD_BIG_PIC 4035
#endif

class CDlgBigPic : public CDialog {
public:
    explicit CDlgBigPic(CWnd* parent = nullptr) : CDialog(IDD_BIG_PIC, parent), bitmap(nullptr), cursorPos{0, 0} {}

    HBITMAP bitmap;   // not owned; set by the library window per hover report
    POINT cursorPos;  // last hover position, in the list's client coordinates

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnEraseBkgnd(CDC* dc);

protected:
    DECLARE_MESSAGE_MAP()
};
