// What the library window tests share: a host callback that records what
// the module asks of it.
#pragma once
#include <windows.h>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "NimbrelService.h"

namespace uiwin {

// The host side of the tests. Every callback runs on the UI thread.
class TestHost : public INimbrelCallback {
public:
    void PreviewComponent(const CString& bigTypeName, const CString& smallTypeName, char* data, int size) override;
    CString InsertComponent(const CString& bigTypeName, const CString& smallTypeName, char* data, int size) override;
    bool ShowComponentProperty(const CString& bigTypeName, const CString& smallTypeName, const CString& appliedName,
                               int mode) override;
    CString GetTypeDisplayText(const CString& typeName) override;
    CString GetMajorName() override { return CString(major.c_str()); }
    CWnd* CreateComponentView(CWnd*, const CString&, const CString&, char*, int) override { return nullptr; }
    void GetHiddenBigTypes(HOST_STR_ARRAY** list) override;
    CString InsertComponentEx(const APPLY_EX_ARG* arg) override;
    void ReleaseComponentView(CWnd** view) override { if (view) *view = nullptr; }
    void FreeHiddenBigTypes(HOST_STR_ARRAY** list) override;

    std::string major;
    std::vector<std::string> hidden;
    std::map<std::string, std::string> applied;  // name -> bytes
    std::vector<std::string> calls;              // "insert", "insertEx", "show:<mode>", ...
    // Runs inside InsertComponent(Ex), that is nested in the window's click
    // handler, before the answer goes back.
    std::function<void()> onInsert;
    int nextId = 1;
};

// Sets the work area of this process (the window reads it when built).
void SetWorkArea(int width, int height);

} // namespace uiwin
