// The tip manager: a popup per tip with text and pictures, clicks on the
// manager's thread, switching tips off and on, ownership of the records.
#include <gtest/gtest.h>
#include <atomic>
#include <vector>
#include "loopback_http.h"
#include "QuarnNet.h"
#include "QuarnNetTest.h"
#include "test_util.h"

using namespace NS_CLOUD_FUN_GUIDE;

namespace {
// Atomic because records can be destroyed on the manager's thread while the test reads the count.
std::atomic<int> g_deleted{0};

// Payload that makes ownership visible. A clone keeps the id but is an object of its own, so its
// destruction adds one more to g_deleted.
struct Counted : GenericType {
    int id;
    explicit Counted(int i) : id(i) {}
    Counted(const Counted& o) : GenericType(o), id(o.id) {}
    ~Counted() override { ++g_deleted; }
    GenericType* Clone() const override { return new Counted(*this); }
};

// Records clicks for the test. The callbacks run on the manager's thread, hence the atomic fields,
// and each callback sets the event last so that a test woken by it finds the other fields filled.
struct Handler : ITipEventHandler {
    std::atomic<int> tipClicks{0}, picClicks{0};
    std::atomic<DWORD> thread{0};
    std::atomic<int> itemId{-1}, tipId{-1};
    // Auto-reset, so one successful wait uses up the signal.
    HANDLE clicked = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ~Handler() override { CloseHandle(clicked); }
    void OnPicItemClick(GenericType* item, GenericType* tip) override {
        thread = GetCurrentThreadId();
        // -2 means the callback received null, while the initial -1 means it never ran.
        itemId = item ? static_cast<Counted*>(item)->id : -2;
        tipId = tip ? static_cast<Counted*>(tip)->id : -2;
        ++picClicks;
        SetEvent(clicked);
    }
    void OnTipClick(GenericType* tip) override {
        thread = GetCurrentThreadId();
        tipId = tip ? static_cast<Counted*>(tip)->id : -2;
        ++tipClicks;
        SetEvent(clicked);
    }
};

// Builds a pane with two items whose payload ids are 10 and 11. The first picture is already in
// the folder; the second has to be downloaded, so it alone carries an MD5, a size and an address.
PicListPaneInfo* MakePane(const std::string& folder, const std::string& serverUrl, const std::string& remotePicture) {
    PicListPaneInfo* pane = new PicListPaneInfo;
    pane->title = "Nimbrel：";
    // The part between the HL marks is what the tip view reports as highlighted, here "5".
    pane->text = "Nimbrel库中有<HL>5</HL>个构件应该是您想要的！";
    for (int i = 0; i < 2; ++i) {
        PicListItem item;
        item.data = new Counted(10 + i);
        item.caption = i == 0 ? "本地构件" : "远程构件";
        item.picInfo.fileName = i == 0 ? "local.jpg" : "remote.jpg";
        item.localPath = (folder + item.picInfo.fileName.GetString()).c_str();
        if (i == 1) {
            item.picInfo.md5 = Md5Of(remotePicture).c_str();
            item.picInfo.size = (long long)remotePicture.size();
            item.picInfo.downloadURLList = {serverUrl};
        }
        pane->items.push_back(item);
    }
    return pane;
}

// Building the pane frees temporary item copies: the count starts after it.
TipInfo MakeTip(PicListPaneInfo* pane, int id, Handler* h) {
    // The pane argument is complete before this line runs, so only later deletions count. One tip
    // then accounts for three: its tipData and the payloads of its two items.
    g_deleted = 0;
    TipInfo tip;
    tip.tipKind = TIP_KIND_PIC_LIST;
    tip.pane = pane;
    tip.tipData = new Counted(id);
    tip.handler = h;
    return tip;
}

// The host's main-window rule: visible, owner-less, not a popup.
BOOL CALLBACK FindMain(HWND h, LPARAM lp) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid == GetCurrentProcessId() && IsWindowVisible(h) && !GetWindow(h, GW_OWNER) &&
        !(GetWindowLongA(h, GWL_STYLE) & WS_POPUP))
        *reinterpret_cast<HWND*>(lp) = h;
    // Continues through all windows, so the result stays null only if none of them matches.
    return TRUE;
}

class TipManager : public ::testing::Test {
protected:
    void SetUp() override {
        mgr = CCloudFunGuideMgrCreator::GetCloudFunGuideMgr();
        // Tests switch these off, and one that stops early may leave them so; each test therefore
        // begins with both on and no tips.
        mgr->EnableGuide(1);
        mgr->EnableTips(1);
        mgr->CloseAllTips();
        // Closing finishes on the manager's thread. Without this wait, records of earlier tips
        // could still be deleted after the counter is cleared below.
        ASSERT_TRUE(QNTest_SyncTipThread(10000));
        folder = testutil::MakeTempFolder("tips");
        remote = MakeBmp(20, 15, 0, 0, 255);
        HttpRoute r;
        r.body = remote;
        server.Set("/remote.jpg", r);
        ASSERT_TRUE(testutil::WriteFile(folder + "local.jpg", MakeBmp(16, 12, 255, 0, 0)));
        g_deleted = 0;
    }
    void TearDown() override {
        mgr->CloseAllTips();
        QNTest_SyncTipThread(10000);
    }
    // Polls until the tip at index exists and, if asked, both its pictures are loaded. The pauses
    // alone add up to 15 seconds (300 of 50 ms), which leaves time for the download; false means
    // it never got that far.
    bool WaitView(int index, QNTestTipView& v, bool bothPictures) {
        for (int i = 0; i < 300; ++i) {
            QNTest_SyncTipThread(5000);
            if (QNTest_GetTip(index, &v) && (!bothPictures || (v.pictureLoaded[0] && v.pictureLoaded[1]))) return true;
            Sleep(50);
        }
        return false;
    }

    ICloudFunGuideMgr* mgr = nullptr;
    LoopbackHttp server;
    std::string folder, remote;
};
}  // namespace

TEST_F(TipManager, TipShowsTextAndBothPicturesAndPictureClickRunsOnManagerThread) {
    // The tip holds a plain pointer to this handler, so the handler has to live as long as a click
    // can arrive.
    Handler h;
    ASSERT_EQ(mgr->ShowTip(MakeTip(MakePane(folder, server.Url("/remote.jpg"), remote), 1, &h)), 1);
    QNTestTipView v;
    ASSERT_TRUE(WaitView(0, v, true));
    EXPECT_STREQ(v.title, "Nimbrel：");
    EXPECT_STREQ(v.highlighted, "5");
    EXPECT_EQ(v.pictureCount, 2);
    EXPECT_STREQ(v.captions[1], "远程构件");
    EXPECT_EQ(testutil::ReadFile(folder + "remote.jpg"), remote);   // fetched by the manager
    ASSERT_TRUE(IsWindowVisible(v.popup));
    // Owned popups only: the host's main-window lookup never finds them.
    HWND owner = GetWindow(v.popup, GW_OWNER);
    EXPECT_NE(owner, nullptr);
    EXPECT_FALSE(IsWindowVisible(owner));
    EXPECT_TRUE(GetWindowLongA(owner, GWL_STYLE) & WS_POPUP);
    HWND found = nullptr;
    // The popup is ruled out by its owner, and the owner by being hidden and having WS_POPUP.
    EnumWindows(FindMain, reinterpret_cast<LPARAM>(&found));
    EXPECT_EQ(found, nullptr);

    // The second argument picks the item: item 1 has payload 10 + 1 = 11. With -1 the click goes
    // to the text instead and arrives as OnTipClick.
    ASSERT_TRUE(QNTest_ClickTip(0, 1));
    ASSERT_EQ(WaitForSingleObject(h.clicked, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(h.picClicks.load(), 1);
    EXPECT_EQ(h.tipClicks.load(), 0);
    EXPECT_EQ(h.itemId.load(), 11);
    EXPECT_EQ(h.tipId.load(), 1);
    EXPECT_EQ(h.thread.load(), QNTest_GetTipThreadId());
    EXPECT_NE(h.thread.load(), GetCurrentThreadId());
    // The clicked tip closes and its records are freed: the request and the
    // two item payloads.
    QNTest_SyncTipThread(5000);
    EXPECT_EQ(mgr->GetTipCount(), 0);
    EXPECT_EQ(g_deleted.load(), 3);
}

TEST_F(TipManager, TextClickReportsTheRequest) {
    Handler h;
    ASSERT_EQ(mgr->ShowTip(MakeTip(MakePane(folder, server.Url("/remote.jpg"), remote), 7, &h)), 1);
    QNTestTipView v;
    ASSERT_TRUE(WaitView(0, v, false));
    ASSERT_TRUE(QNTest_ClickTip(0, -1));
    ASSERT_EQ(WaitForSingleObject(h.clicked, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(h.tipClicks.load(), 1);
    EXPECT_EQ(h.tipId.load(), 7);
    EXPECT_EQ(h.thread.load(), QNTest_GetTipThreadId());
}

TEST_F(TipManager, TipsOffHidesThemAndHoldsNewOnes) {
    Handler h;
    mgr->ShowTip(MakeTip(MakePane(folder, server.Url("/remote.jpg"), remote), 1, &h));
    QNTestTipView v;
    ASSERT_TRUE(WaitView(0, v, false));
    // Switching tips off is enough to make IsGuideEnabled report 0, although the guide itself was
    // not switched off.
    mgr->EnableTips(0);
    EXPECT_EQ(mgr->IsGuideEnabled(), 0);
    TipInfo second = MakeTip(MakePane(folder, server.Url("/remote.jpg"), remote), 2, &h);
    g_deleted = 0;
    // A tip shown while tips are off is kept, not refused: it gets a view and an index, but its
    // popup stays hidden until EnableTips(1).
    mgr->ShowTip(second);
    QNTestTipView v2;
    ASSERT_TRUE(WaitView(1, v2, false));
    EXPECT_FALSE(IsWindowVisible(v.popup));
    EXPECT_FALSE(IsWindowVisible(v2.popup));
    EXPECT_FALSE(QNTest_ClickTip(0, -1));   // a hidden tip takes no clicks
    mgr->EnableTips(1);
    // The popups are shown by the manager's thread, so their visibility is checked only after this
    // wait.
    QNTest_SyncTipThread(5000);
    EXPECT_EQ(mgr->IsGuideEnabled(), 1);
    EXPECT_TRUE(IsWindowVisible(v.popup));
    EXPECT_TRUE(IsWindowVisible(v2.popup));
    EXPECT_EQ(mgr->GetTipCount(), 2);
    // The library opened from a tip: tips of that kind go, with their records.
    mgr->NotifyTipOpened(TIP_KIND_PIC_LIST);
    QNTest_SyncTipThread(5000);
    EXPECT_EQ(mgr->GetTipCount(), 0);
    EXPECT_EQ(g_deleted.load(), 6);   // both tips
    // Neither callback ran, so the click tried on the hidden tip was not delivered later either.
    EXPECT_EQ(h.tipClicks + h.picClicks, 0);
}

// ShowTip takes over the records even when it returns 0. They are gone by the time it returns, so
// no wait for the manager's thread is needed before counting.
TEST_F(TipManager, RefusedTipsAreFreedAtOnce) {
    Handler h;
    mgr->EnableGuide(0);
    EXPECT_EQ(mgr->IsGuideEnabled(), 0);
    EXPECT_EQ(mgr->ShowTip(MakeTip(MakePane(folder, "", remote), 1, &h)), 0);
    EXPECT_EQ(g_deleted.load(), 3);
    mgr->EnableGuide(1);
    TipInfo wrongKind = MakeTip(MakePane(folder, "", remote), 2, &h);
    wrongKind.tipKind = 1;
    EXPECT_EQ(mgr->ShowTip(wrongKind), 0);
    // Again 3 and not 6, because MakeTip cleared the counter for the second tip.
    EXPECT_EQ(g_deleted.load(), 3);
    EXPECT_GT(mgr->GetTipWaitArg(TIP_KIND_PIC_LIST), 0);
}

TEST_F(TipManager, ClosingATipWhosePictureHangsLeavesTheManagerWorking) {
    // The remote picture's answer breaks off after a size line that does
    // not fit 64 bits, and the server then says nothing.
    HttpRoute bad;
    bad.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nFFFFFFFFFFFFFFEC\r\nabc";
    bad.holdMs = 600000;
    server.Set("/hanging.jpg", bad);
    Handler h;
    ASSERT_EQ(mgr->ShowTip(MakeTip(MakePane(folder, server.Url("/hanging.jpg"), remote), 1, &h)), 1);
    ASSERT_TRUE(LoopbackHttp::WaitUntil([&] { return server.Hits("/hanging.jpg"); }, 1, 30000))
        << "the tip did not ask for its picture";
    // Closing the tip cancels its picture on the manager's thread.
    mgr->CloseAllTips();
    ASSERT_TRUE(QNTest_SyncTipThread(20000)) << "the manager's thread did not come back";
    EXPECT_EQ(mgr->GetTipCount(), 0);

    DeleteFileA((folder + "remote.jpg").c_str());
    ASSERT_EQ(mgr->ShowTip(MakeTip(MakePane(folder, server.Url("/remote.jpg"), remote), 2, &h)), 1);
    QNTestTipView v;
    ASSERT_TRUE(WaitView(0, v, true)) << "the next tip did not get both pictures";
    ASSERT_TRUE(QNTest_ClickTip(0, -1));
    ASSERT_EQ(WaitForSingleObject(h.clicked, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(h.tipId.load(), 2);
    server.Stop();
}

TEST_F(TipManager, TipsNeverPileUpPastTheWorkArea) {
    // Tips nobody clicks stack upwards; one past the top of the work area
    // can never be seen or clicked, yet would keep its window, pictures and
    // records until the library opens from a tip.
    Handler h;
    const int shown = 30;
    std::vector<TipInfo> tips;
    for (int i = 0; i < shown; ++i) tips.push_back(MakeTip(MakePane(folder, server.Url("/remote.jpg"), remote), 100 + i, &h));
    g_deleted = 0;
    for (const TipInfo& tip : tips) ASSERT_EQ(mgr->ShowTip(tip), 1);
    ASSERT_TRUE(QNTest_SyncTipThread(20000));
    RECT area;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    const int count = mgr->GetTipCount();
    EXPECT_GE(count, 1);
    EXPECT_LT(count, shown);
    for (int i = 0; i < count; ++i) {
        QNTestTipView v;
        ASSERT_TRUE(QNTest_GetTip(i, &v));
        RECT r;
        GetWindowRect(v.popup, &r);
        EXPECT_GE(r.top, area.top) << "tip " << i << " of " << count;
        EXPECT_TRUE(IsWindowVisible(v.popup)) << i;
    }
    // The tips that gave way took their records with them: three per tip.
    EXPECT_EQ(g_deleted.load(), 3 * (shown - count));
    // The newest is on show and takes its click.
    ASSERT_TRUE(QNTest_ClickTip(count - 1, -1));
    ASSERT_EQ(WaitForSingleObject(h.clicked, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(h.tipId.load(), 100 + shown - 1);
}
