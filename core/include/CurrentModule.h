// The module's own record, filled once at load.
#pragma once
#include <afx.h>
#include "Singleton.h"

class CCurrentModule : public SingletonTemplate<CCurrentModule> {
public:
    HINSTANCE instance = nullptr;  // the library's module handle
    CString installDir;            // GetModuleFolder at load
};
