// Who deletes the service and the host callback after a guide request:
// with ownObjects set the guide does, once, when Nimbrel.dll is unloaded;
// without it they stay the host's.
#include <winsock2.h>
#include <gtest/gtest.h>
#include "NimbrelService.h"
#include "QuarnNetTest.h"
#include "SilentServer.h"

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
// A guide request to a server that accepts and never answers: the guide
// gives up at its wait limit, its attempt's connection is shut down, and the
// module the host freed really goes within a second of that limit.
TEST(GuideUnloadSilentServer, ModuleUnloadsOnceTheGuideGivesUp) {
    beantest::SilentServer server;
    ASSERT_GT(server.Port(), 0);
    const DWORD waitLimitMs = 1500;
    QNTest_ResetSettings();
    QNTest_SetSetting("ProductId", "5");
    QNTest_SetSetting("GuideEnabled", "1");
    QNTest_SetSetting("TipWaitMs", std::to_string(waitLimitMs).c_str());
    QNTest_SetSetting("ServiceBase", server.BaseAddress().c_str());
    Module m;
    ASSERT_TRUE(m.create);
    CountingCallback callback;
    INimbrelService* service = m.create(&callback);
    ASSERT_TRUE(service);
    service->ShowGuideTip("阀门", "闸阀", "", 0);
    ASSERT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(server.Accepted(), 20000))
        << "the guide's request never reached the server";
    // The wait limit started before the request was sent.
    const DWORD reached = GetTickCount();
    delete service;
    FreeLibrary(m.handle);
    DWORD gone = 0;
    while (GetModuleHandleA("Nimbrel.dll") && GetTickCount() - reached < waitLimitMs + 10000) Sleep(10);
    gone = GetTickCount() - reached;
    EXPECT_EQ(nullptr, GetModuleHandleA("Nimbrel.dll")) << "Nimbrel.dll is still loaded " << gone << " ms after the request";
    EXPECT_LE(gone, waitLimitMs + 1000) << "the module went only " << gone << " ms after the request";
    QNTest_ResetSettings();
}
}  // namespace
