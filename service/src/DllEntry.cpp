// Load and unload of Nimbrel.dll, and its one export.
#include <new>
#include "CNimbrelService.h"
#include "CurrentModule.h"
#include "NimbrelUtil.h"

namespace {
AFX_EXTENSION_MODULE g_extensionModule = {};
}

// Thread attach and detach notices match neither branch and just return TRUE.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    try {
        if (reason == DLL_PROCESS_ATTACH) {
            CString folder = GetModuleFolder();
            // With no instance to fill, the load still goes on, leaving these two fields unset.
            if (CCurrentModule* module = CCurrentModule::GetInstance()) {
                module->instance = instance;
                module->installDir = folder;
            }
            if (!AfxInitExtensionModule(g_extensionModule, instance)) return FALSE;
            // Lets the host's MFC find the module's resources and classes.
            new CDynLinkLibrary(g_extensionModule);
        } else if (reason == DLL_PROCESS_DETACH) {
            AfxTermExtensionModule(g_extensionModule);
        }
    } catch (...) {
        // No C++ exception may cross into the loader. FALSE on attach makes the load fail; on
        // detach the result is ignored.
        return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
    }
    return TRUE;
}

// The cast is unchecked, so host must really point to an INimbrelCallback. Failure reaches the
// caller as null: nothrow covers a failed allocation of the object, the catch anything its
// constructor throws.
extern "C" INimbrelService* CreateNimbrelService(GenericType* host) {
    try {
        return new (std::nothrow) CNimbrelService(static_cast<INimbrelCallback*>(host));
    } catch (...) {
        return nullptr;
    }
}
