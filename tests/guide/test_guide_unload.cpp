// Who deletes the service and the host callback after a guide request:
// with ownObjects set the guide does, once, when Nimbrel.dll is unloaded;
// without it they stay the host's.
#include <gtest/gtest.h>
#include "NimbrelService.h"
#include <functional>
#include "CloudFunGuideMgr.h"
#include "QuarnNetTest.h"
#include "SampleServiceControl.h"

namespace {
typedef INimbrelService* (*CreateServiceFn)(GenericType*);

int g_callbacksDeleted = 0;

class CountingCallback : public INimbrelCallback {
public:
    ~CountingCallback() override { ++g_callbacksDeleted; }
    void PreviewComponent(const CString&, const CString&, char*, int) override {}
    CString InsertComponent(const CString&, const CString&, char*, int) override { return CString(); }
    bool ShowComponentProperty(const CString&, const CString&, const CString&, int) override { return false; }
    CString GetTypeDisplayText(const CString& t) override { return t; }
    CString GetMajorName() override { return CString(); }
    CWnd* CreateComponentView(CWnd*, const CString&, const CString&, char*, int) override { return nullptr; }
    void GetHiddenBigTypes(HOST_STR_ARRAY**) override {}
    CString InsertComponentEx(const APPLY_EX_ARG*) override { return CString(); }
    void ReleaseComponentView(CWnd** view) override { *view = nullptr; }
    void FreeHiddenBigTypes(HOST_STR_ARRAY**) override {}
};

struct Module {
    HMODULE handle = LoadLibraryA("Nimbrel.dll");
    CreateServiceFn create =
        handle ? reinterpret_cast<CreateServiceFn>(GetProcAddress(handle, "CreateNimbrelService")) : nullptr;
};

class GuideUnload : public ::testing::Test {
protected:
    void SetUp() override {
        QNTest_ResetSettings();
        QNTest_SetSetting("ProductId", "2");
        // The guide takes the objects, but no search thread keeps the module.
        QNTest_SetSetting("GuideEnabled", "0");
        g_callbacksDeleted = 0;
    }
    void TearDown() override { QNTest_ResetSettings(); }
};

TEST_F(GuideUnload, OwnedServiceAndCallbackAreDeletedOnceAtUnload) {
    Module m;
    ASSERT_TRUE(m.create);
    CountingCallback* callback = new CountingCallback;
    INimbrelService* service = m.create(callback);
    ASSERT_TRUE(service);
    service->ShowGuideTip("梁", "框架梁", "", 1);
    service->ShowGuideTip("柱", "框架柱", "", 1);
    // A later request without ownership leaves the earlier ones owned.
    service->ShowGuideTip("板", "楼板", "", 0);
    EXPECT_EQ(0, g_callbacksDeleted);
    FreeLibrary(m.handle);
    EXPECT_EQ(nullptr, GetModuleHandleA("Nimbrel.dll"));
    EXPECT_EQ(1, g_callbacksDeleted);
}

TEST_F(GuideUnload, WithoutOwnershipTheHostKeepsItsObjects) {
    Module m;
    ASSERT_TRUE(m.create);
    CountingCallback callback;
    INimbrelService* service = m.create(&callback);
    ASSERT_TRUE(service);
    service->ShowGuideTip("梁", "框架梁", "", 0);
    // Requests that end before the guide is reached hand nothing over.
    service->ShowGuideTip("构件组", "楼梯组", "", 1);
    delete service;
    FreeLibrary(m.handle);
    EXPECT_EQ(nullptr, GetModuleHandleA("Nimbrel.dll"));
    EXPECT_EQ(0, g_callbacksDeleted);
}

TEST_F(GuideUnload, HostDeletingAnOwnedServiceIsNotDeletedTwice) {
    Module m;
    ASSERT_TRUE(m.create);
    CountingCallback* callback = new CountingCallback;
    INimbrelService* service = m.create(callback);
    ASSERT_TRUE(service);
    service->ShowGuideTip("梁", "框架梁", "", 1);
    delete service;
    FreeLibrary(m.handle);
    EXPECT_EQ(nullptr, GetModuleHandleA("Nimbrel.dll"));
    EXPECT_EQ(1, g_callbacksDeleted);
}

// Dispatches this thread's messages until cond holds; false after the limit.
bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs = 30000) {
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (cond()) return true;
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(10);
    }
}

bool Unloaded() { return GetModuleHandleA("Nimbrel.dll") == nullptr; }

// A tip on show when the host frees the module: the module stays until
// the manager has let go of the tip, whatever ends it, and then goes.
class UnloadWithTip : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_service = new sampleservice::SampleService;
        std::string error;
        ASSERT_TRUE(s_service->Start(&error)) << error;
    }
    static void TearDownTestSuite() {
        delete s_service;
        s_service = nullptr;
    }
    void SetUp() override {
        QNTest_ResetSettings();
        QNTest_SetSetting("ProductId", "2");
        QNTest_SetSetting("ServiceBase", s_service->BaseAddress().c_str());
        g_callbacksDeleted = 0;
    }
    void TearDown() override { QNTest_ResetSettings(); }

    // Loads the module, shows one tip and frees the module again, with the
    // host's service deleted first as a host does.
    void ShowTipAndUnload(bool deleteService) {
        ASSERT_EQ(0, QNTest_GetTipCount());
        Module m;
        ASSERT_TRUE(m.create);
        service = m.create(&callback);
        ASSERT_TRUE(service);
        service->ShowGuideTip("梁", "框架梁", "", 0);
        ASSERT_TRUE(PumpUntil([] { return QNTest_GetTipCount() == 1; })) << "no tip";
        if (deleteService) {
            delete service;
            service = nullptr;
        }
        FreeLibrary(m.handle);
        EXPECT_FALSE(Unloaded()) << "the tip's records still need the module";
    }

    CountingCallback callback;
    INimbrelService* service = nullptr;
    static sampleservice::SampleService* s_service;
};
sampleservice::SampleService* UnloadWithTip::s_service = nullptr;

TEST_F(UnloadWithTip, ClickOrCloseAfterTheUnloadEndsTheTipAndThenTheModule) {
    struct Case {
        const char* what;
        int picture;  // -1 text, 0 first picture, -2 closed by the manager
    };
    for (Case c : {Case{"text click", -1}, Case{"picture click", 0}, Case{"closed", -2}}) {
        SCOPED_TRACE(c.what);
        ShowTipAndUnload(true);
        if (c.picture == -2)
            CCloudFunGuideMgrCreator::GetCloudFunGuideMgr()->CloseAllTips();
        else
            ASSERT_TRUE(QNTest_ClickTip(0, c.picture));
        ASSERT_TRUE(PumpUntil([] { return QNTest_GetTipCount() == 0; }));
        EXPECT_TRUE(PumpUntil(Unloaded)) << "the module stayed after the tip went";
    }
}

// The click's call to the user-interface thread is still queued when the
// module is freed: it runs (finding no service) and the module goes after.
TEST_F(UnloadWithTip, ACallQueuedAtTheUnloadStillRunsSafely) {
    ASSERT_EQ(0, QNTest_GetTipCount());
    Module m;
    ASSERT_TRUE(m.create);
    service = m.create(&callback);
    service->ShowGuideTip("梁", "框架梁", "", 0);
    ASSERT_TRUE(PumpUntil([] { return QNTest_GetTipCount() == 1; }));
    delete service;
    service = nullptr;
    ASSERT_TRUE(QNTest_ClickTip(0, -1));
    // The handler has run and queued its call; nothing is dispatched yet.
    ASSERT_TRUE(QNTest_SyncTipThread(10000));
    ASSERT_TRUE(QNTest_SyncTipThread(10000));
    EXPECT_EQ(0, QNTest_GetTipCount());
    FreeLibrary(m.handle);
    EXPECT_FALSE(Unloaded()) << "the queued call keeps the module";
    EXPECT_TRUE(PumpUntil(Unloaded));
}

// Last in this file: the process ends with a tip on show whose module the
// host has freed (and a service the host never deleted).
TEST_F(UnloadWithTip, ProcessEndsWithATipOnShowAfterTheUnload) {
    ShowTipAndUnload(false);
    EXPECT_EQ(1, QNTest_GetTipCount());
}
}  // namespace
