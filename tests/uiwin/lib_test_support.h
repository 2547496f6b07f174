// What the library window tests share: a host callback that records what
// the module asks of it.
#pragma once
#include <windows.h>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "NimbrelService.h"
#include <gtest/gtest.h>
#include "SampleServiceControl.h"
#include "ui_harness.h"

class CDlgNimbrelLib;
class CNimbrelService;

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

// Tests of whole library windows against one sample service per suite:
// the rebar edition on a 1600 x 960 work area, the cursor out of the way.
class LibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static sampleservice::SampleService* Service() { return service; }
    // Opens the library on ui, waits for its first page (and, when asked,
    // every picture of it), puts it above every other window, runs body and
    // closes the window again.
    void WithLibrary(uih::UiThread& ui, CNimbrelService& svc, const std::function<void(CDlgNimbrelLib*)>& body,
                     bool waitForPictures = true);
    static bool AllPictures(CDlgNimbrelLib* dlg);

private:
    static sampleservice::SampleService* service;
};

} // namespace uiwin
