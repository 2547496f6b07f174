// Test controls of the mini-MFC; the module never calls these.
#pragma once
#include "afx.h"

// While set, AfxInitExtensionModule fails (for load-failure tests).
MFCAPI void AFXAPI MfcTest_FailExtensionInit(BOOL fail);
// Number of extension libraries on the resource chain.
MFCAPI int AFXAPI MfcTest_DynLinkLibraryCount();
