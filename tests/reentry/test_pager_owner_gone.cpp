// The pager whose owner goes while it waits for the owner's answer to a
// page change: the owner is destroyed and deletes the pager, as the library
// window does when it is destroyed from outside inside its page request.
// The pager lives on pages of its own that become inaccessible when it is
// deleted, so any read or write of it after the answer faults.
#include <gtest/gtest.h>
#include "QnPageOptionDlg.h"
#include "skin_test_util.h"

using namespace skintest;

namespace {

class GuardedPager : public CQnPageOptionDlg {
public:
    static void* operator new(size_t size) {
        void* p = ::VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (!p)
            throw std::bad_alloc();
        return p;
    }
    static void operator delete(void* p) {
        // Kept reserved but inaccessible, so no later allocation reuses it.
        DWORD old = 0;
        if (p)
            ::VirtualProtect(p, sizeof(GuardedPager), PAGE_NOACCESS, &old);
        ++s_deleted;
    }
    static int s_deleted;
};
int GuardedPager::s_deleted = 0;

TEST(PagerOwnerGone, NothingOfThePagerIsTouchedAfterTheOwnerDeletedIt) {
    for (LRESULT answer : {(LRESULT)0, (LRESULT)1}) {
        SCOPED_TRACE(answer);
        GuardedPager::s_deleted = 0;
        HostWnd* owner = new HostWnd;
        ASSERT_TRUE(owner->Make(600, 100));
        GuardedPager* pager = new GuardedPager;
        ASSERT_TRUE(pager->CreatePageOptCtrl(owner));
        pager->MoveWindow(0, 0, 500, 41);
        pager->ShowWindow(SW_SHOWNORMAL);
        pager->SetContrlOption(1, 95, 20);
        HWND pagerWnd = pager->GetSafeHwnd();
        bool asked = false;
        owner->answer = [&](UINT message, WPARAM, LPARAM) {
            if (message != WM_PAGE_CHANGE)
                return (LRESULT)0;
            asked = true;
            // The owner goes inside its answer, and the pager with it.
            owner->DestroyWindow();
            delete pager;
            return answer;
        };
        CRect button = pager->GetPageButtonRect(3);
        Click(pagerWnd, button.CenterPoint());
        EXPECT_TRUE(asked);
        EXPECT_EQ(1, GuardedPager::s_deleted);
        EXPECT_FALSE(::IsWindow(pagerWnd));
        delete owner;
    }
}

// A pager that lives on answers as before.
TEST(PagerOwnerGone, APagerThatLivesOnStillTakesThePage) {
    HostWnd owner;
    ASSERT_TRUE(owner.Make(600, 100));
    GuardedPager* pager = new GuardedPager;
    ASSERT_TRUE(pager->CreatePageOptCtrl(&owner));
    pager->MoveWindow(0, 0, 500, 41);
    pager->ShowWindow(SW_SHOWNORMAL);
    pager->SetContrlOption(1, 95, 20);
    owner.answer = [](UINT, WPARAM, LPARAM) { return (LRESULT)0; };
    Click(pager->GetSafeHwnd(), pager->GetPageButtonRect(2).CenterPoint());
    EXPECT_EQ(2, pager->GetCurPage());
    delete pager;
}
}  // namespace
