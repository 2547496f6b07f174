// The edition's picture folder. Kept apart from the other utilities, which
// must not bring in the network library (it decides the install folder).
#include "NimbrelUtil.h"
#include "NetBase.h"

CString GetComponentPicFolder() {
    switch (CNetBase::GetProductId()) {
    case 2:  // rebar edition
        return GetModuleFolder() + "DovraPic\\Nimbrel";
    case 5:  // installation edition
        return GetModuleFolder() + "sysdata\\NimbrelPics";
    default:
        return CString();
    }
}
