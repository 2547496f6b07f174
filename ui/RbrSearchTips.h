// The rebar bar and its advanced dialog open two kinds of information
// dialogs: the "add a component" note and the picture explaining a shape
// choice. The tip dialogs register their runners here; without one the
// click does nothing.
#pragma once
#include <afxwin.h>

typedef void (*RBR_ADD_COMP_TIP_FUN)(CWnd* parent);
typedef void (*RBR_ADV_SEARCH_TIP_FUN)(CWnd* parent, const CString& title, const CString& picFile);

void SetRbrAddCompTipRunner(RBR_ADD_COMP_TIP_FUN fun);
void SetRbrAdvSearchTipRunner(RBR_ADV_SEARCH_TIP_FUN fun);
// What the rebar dialogs call; return false when no runner is registered.
bool RunRbrAddCompTip(CWnd* parent);
bool RunRbrAdvSearchTip(CWnd* parent, const CString& title, const CString& picFile);
