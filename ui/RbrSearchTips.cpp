/*
 * Keeps two function pointers, null until a setter stores one; each Run function calls its own and
 * returns true, or returns false when there is none to call.
 */
#include "RbrSearchTips.h"

namespace {
RBR_ADD_COMP_TIP_FUN g_addCompTip = nullptr;
RBR_ADV_SEARCH_TIP_FUN g_advSearchTip = nullptr;
}  // namespace

void SetRbrAddCompTipRunner(RBR_ADD_COMP_TIP_FUN fun) { g_addCompTip = fun; }
void SetRbrAdvSearchTipRunner(RBR_ADV_SEARCH_TIP_FUN fun) { g_advSearchTip = fun; }

bool RunRbrAddCompTip(CWnd* parent) {
    if (!g_addCompTip) return false;
    g_addCompTip(parent);
    return true;
}

bool RunRbrAdvSearchTip(CWnd* parent, const CString& title, const CString& picFile) {
    if (!g_advSearchTip) return false;
    g_advSearchTip(parent, title, picFile);
    return true;
}
