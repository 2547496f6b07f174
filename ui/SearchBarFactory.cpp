/*
 * Maps a product id to a dialog class and its template, creates the dialog as a shown child window
 * and returns it through the INimbrelSearchUI interface.
 */
#include "SearchBarFactory.h"
#include "DlgMepSearch.h"
#include "DlgRbrSearch.h"
#include "SearchBarIds.h"

#ifndef PRODUCT_ID_RBR
#define PRODUCT_ID_RBR 2
#endif
#ifndef PRODUCT_ID_MEP
#define PRODUCT_ID_MEP 5
#endif

template <class Bar>
static INimbrelSearchUI* CreateBar(UINT templateId, INimbrelSearchNotify* notify, CWnd* parent) {
    Bar* bar = new Bar(notify);
    // A failed Create also gives null, so null does not by itself mean an unknown product id.
    if (!bar->Create(templateId, parent)) {
        delete bar;
        return nullptr;
    }
    bar->ShowWindow(SW_SHOW);
    return bar;
}

INimbrelSearchUI* CreateEditionSearchBar(int productId, INimbrelSearchNotify* notify, CWnd* parent) {
    switch (productId) {
    case PRODUCT_ID_RBR:
        return CreateBar<CDlgRbrSearch>(IDD_RBR_SEARCH, notify, parent);
    case PRODUCT_ID_MEP:
        return CreateBar<CDlgMepSearch>(IDD_MEP_SEARCH, notify, parent);
    default:
        return nullptr;
    }
}
