// The module's edge towards the host: the service the host drives, the
// callback the host implements, the records that cross between them, and the
// helpers the module's modal windows use to find their parent and resources.
#pragma once
#include <afxwin.h>
#include <string>
#include "GenericType.h"

struct CompInfo;

// A list of texts that the host makes and frees (slots 8 and 11).
struct HOST_STR_ARRAY {
    std::string* items;  // count consecutive strings
    int reserved;        // not read by the module
    int count;
};

// What the bean hands to InsertComponentEx; lives on the caller's stack.
struct APPLY_EX_ARG {
    std::string bigTypeName;
    std::string smallTypeName;
    char* data = nullptr;  // the component file's bytes, still the caller's
    int size = 0;
    std::string tipBigTypeName;
    std::string tipSmallTypeName;
    std::string tipTitle;
};

// The criteria of a guide tip.
struct LOCATE_COMP_ARG {
    int enterpriseId = -1;
    std::string bigTypeName;
    std::string smallTypeName;
    std::string title;
    std::string compKey;  // a component to select; empty from the guide
};

// The interface the host holds; it deletes the object through its destructor.
class INimbrelService : public GenericType {
public:
    virtual void ShowGuideTip(const std::string& bigTypeName, const std::string& smallTypeName,
                              const std::string& title, int ownObjects) = 0;
    virtual bool OpenLibrary() = 0;
    virtual bool ShowLibrary(bool show) = 0;
};

// The host's side. The slot order is the binary contract with the host.
class INimbrelCallback : public GenericType {
public:
    virtual void PreviewComponent(const CString& bigTypeName, const CString& smallTypeName,
                                  char* data, int size) = 0;
    // The name under which the host applied the component; empty on failure.
    virtual CString InsertComponent(const CString& bigTypeName, const CString& smallTypeName,
                                    char* data, int size) = 0;
    // mode: 1 from the list, 0 in locate mode. False when the component is gone.
    virtual bool ShowComponentProperty(const CString& bigTypeName, const CString& smallTypeName,
                                       const CString& appliedName, int mode) = 0;
    virtual CString GetTypeDisplayText(const CString& typeName) = 0;
    virtual CString GetMajorName() = 0;
    virtual CWnd* CreateComponentView(CWnd* parent, const CString& bigTypeName,
                                      const CString& smallTypeName, char* data, int size) = 0;
    // *list is null before the call and stays null when nothing is hidden.
    virtual void GetHiddenBigTypes(HOST_STR_ARRAY** list) = 0;
    virtual CString InsertComponentEx(const APPLY_EX_ARG* arg) = 0;
    virtual void ReleaseComponentView(CWnd** view) = 0;
    virtual void FreeHiddenBigTypes(HOST_STR_ARRAY** list) = 0;
};

// Non-zero while the library window exists (user-interface thread only).
extern int g_bLibraryWndOpen;
// The cached handle of the host's main window (written by GetHostMainWnd).
extern HWND g_hHostMainWnd;

// The host's main window: the application's main window, else the last
// visible owner-less non-popup top-level window of this process.
CWnd* GetHostMainWnd();
// The parent for the module's modal windows and message boxes, or null.
CWnd* GetModalParentWnd();

// Makes the module's own resources current for a modal run and puts the
// previous resource handle back when it goes out of scope.
class CResourceHandleGuard {
public:
    CResourceHandleGuard();
    ~CResourceHandleGuard();
    CResourceHandleGuard(const CResourceHandleGuard&) = delete;
    CResourceHandleGuard& operator=(const CResourceHandleGuard&) = delete;

private:
    HINSTANCE m_saved;
};

// The handle through which the module's own resources are found: the loaded
// "Nimbrel.dll", or the file that holds this code when the module is linked
// into another program (tests).
HINSTANCE GetNimbrelResourceHandle();
