/*
 * Plays the host for the library window and runs tests against a sample service. The suite starts
 * one service; before each test SetUp points the settings at its address and clears its scenarios
 * and log. WithLibrary posts the open call to the UI thread, polls from the test thread until the
 * first page is there, runs the body and closes the window. Host callbacks record themselves in
 * calls, and inserted bytes stay in applied under the name handed back.
 */
#include "lib_test_support.h"
#include "CNimbrelService.h"
#include "DlgNimbrelLib.h"
#include "NimbrelConfig.h"
#include "QnComponentList.h"
#include "QuarnNetTest.h"
#include <atomic>
#include <cstring>
#include <thread>

namespace uiwin {

void TestHost::PreviewComponent(const CString&, const CString&, char*, int)
{
    calls.push_back("preview");
}

CString TestHost::InsertComponent(const CString&, const CString& smallTypeName, char* data, int size)
{
    calls.push_back("insert");
    if (onInsert)
        onInsert();
    // Checked after the recording and the hook, so an insert without data still shows in calls but
    // gets an empty name.
    if (!data || size <= 0)
        return CString();
    CString name;
    // The counter makes names unique: type "R" gives "R-1", then "R-2". Refused inserts use up no
    // number.
    name.Format("%s-%d", smallTypeName.GetString(), nextId++);
    applied[name.GetString()] = std::string(data, (size_t)size);
    return name;
}

CString TestHost::InsertComponentEx(const APPLY_EX_ARG* arg)
{
    calls.push_back("insertEx");
    if (onInsert)
        onInsert();
    if (!arg || !arg->data || arg->size <= 0)
        return CString();
    CString name;
    name.Format("%s-%d", arg->smallTypeName.c_str(), nextId++);
    applied[name.GetString()] = std::string(arg->data, (size_t)arg->size);
    return name;
}

bool TestHost::ShowComponentProperty(const CString&, const CString&, const CString& appliedName, int mode)
{
    calls.push_back("show:" + std::to_string(mode));
    // Succeeds only for a name that an earlier insert handed out.
    return applied.count(appliedName.GetString()) != 0;
}

CString TestHost::GetTypeDisplayText(const CString& typeName)
{
    CString text;
    text.Format("%s说明(%s)", typeName.GetString(), typeName.GetString());
    return text;
}

void TestHost::GetHiddenBigTypes(HOST_STR_ARRAY** list)
{
    *list = nullptr;
    if (hidden.empty())
        return;
    HOST_STR_ARRAY* arr = new HOST_STR_ARRAY;
    arr->items = new std::string[hidden.size()];
    for (size_t i = 0; i < hidden.size(); ++i)
        arr->items[i] = hidden[i];
    arr->reserved = 0;
    arr->count = (int)hidden.size();
    *list = arr;
}

void TestHost::FreeHiddenBigTypes(HOST_STR_ARRAY** list)
{
    // Releases exactly what GetHiddenBigTypes allocated. A null list, which stands for nothing
    // hidden, is accepted.
    if (list && *list) {
        delete[] (*list)->items;
        delete *list;
        *list = nullptr;
    }
}

void SetWorkArea(int width, int height)
{
    RECT r = {0, 0, width, height};
    // The final 0 neither saves the change in the user profile nor broadcasts it.
    SystemParametersInfoA(SPI_SETWORKAREA, 0, &r, 0);
}

sampleservice::SampleService* LibraryTest::service = nullptr;

void LibraryTest::SetUpTestSuite()
{
    service = new sampleservice::SampleService;
    std::string error;
    ASSERT_TRUE(service->Start(&error)) << error;
}

void LibraryTest::TearDownTestSuite()
{
    delete service;
    service = nullptr;
}

void LibraryTest::SetUp()
{
    ASSERT_TRUE(service && service->IsRunning());
    // Reset comes first, so settings of an earlier test do not leak into this one.
    QNTest_ResetSettings();
    QNTest_SetSetting("ProductId", "2");
    QNTest_SetSetting("ServiceBase", service->BaseAddress().c_str());
    SetWorkArea(1600, 960);
    service->ClearScenarios();
    service->ClearLog();
    uih::MoveCursorAway();
}

void LibraryTest::TearDown()
{
    uih::MoveCursorAway();
    if (service)
        service->ClearScenarios();
}

void LibraryTest::WithLibrary(uih::UiThread& ui, CNimbrelService& svc,
                              const std::function<void(CDlgNimbrelLib*)>& body, bool waitForPictures)
{
    // Posted, not run, so the test thread can work with the window before OpenLibrary has
    // returned.
    uih::JobPtr job = ui.Post([&] { svc.OpenLibrary(); });
    CDlgNimbrelLib* dlg = nullptr;
    uih::WaitUntil([&] {
        // The window's state is read on the UI thread. At least one row is required, so an empty
        // first page counts as not opened.
        dlg = ui.Call([&]() -> CDlgNimbrelLib* {
            return (svc.libDlg && ::IsWindow(svc.libDlg->GetSafeHwnd()) &&
                    ::IsWindowVisible(svc.libDlg->GetSafeHwnd()) && svc.libDlg->GetList() &&
                    svc.libDlg->curConfig && svc.libDlg->GetList()->GetItemCount() > 0)
                       ? svc.libDlg
                       : nullptr;
        });
        return dlg != nullptr;
    }, 30000);
    if (dlg) {
        if (waitForPictures) {
            bool pictures = uih::WaitUntil([&] { return ui.Call([&] { return AllPictures(dlg); }); }, 30000);
            EXPECT_TRUE(pictures) << "the page's pictures did not arrive";
        }
        // Above any other window while the cursor and the screen are used.
        ui.Run([&] {
            dlg->SetWindowPos(CWnd::FromHandle(HWND_TOPMOST), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            dlg->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        });
        body(dlg);
        // The body may have closed the window itself, hence the check.
        ui.Run([&] { if (::IsWindow(dlg->GetSafeHwnd())) dlg->CloseLibrary(); });
    }
    // The job refers to svc by reference, so it must finish before this function returns, also
    // when the window did not open.
    job->WaitOrDie(60000);
    ASSERT_TRUE(dlg) << "the library window did not open";
}

bool LibraryTest::AllPictures(CDlgNimbrelLib* dlg)
{
    CQnComponentList* list = dlg->GetList();
    int col = dlg->curConfig->GetPictureColumn();
    // An empty list would otherwise pass the loop and count as complete.
    if (list->GetItemCount() == 0)
        return false;
    for (int r = 0; r < list->GetItemCount(); ++r) {
        CQnCompPicCtrl* pic = dynamic_cast<CQnCompPicCtrl*>(list->GetSubItem(r, col));
        if (!pic || !pic->bitmap)
            return false;
    }
    return true;
}

} // namespace uiwin
