// A skinned link that explains something: a click is reported to its owner
// with the link's id instead of opening a target.
#pragma once
#include <afxwin.h>
#include "HyperLink.h"

class IQNTipLinkNotify {
public:
    virtual void OnTipLinkClick(int linkId) = 0;
};

class QNTipLink : public CHyperLink {
public:
    QNTipLink();

    int linkId;                  // reported on a click; the owner sets it
    IQNTipLinkNotify* notify;    // receives clicks; not owned

protected:
    void PreSubclassWindow() override;
    // The base acts on mouse moves and clicks itself; these go to our
    // handlers instead.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnClicked();
    void OnMouseMove(UINT flags, CPoint point);
    void OnMouseLeave();

    DECLARE_MESSAGE_MAP()
};
