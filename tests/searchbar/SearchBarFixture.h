// Runs the real library window against the sample service and drives its
// search bar from inside the window's modal loop.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "BeanServiceFixture.h"
#include "DlgNimbrelLib.h"
#include "SearchBarIds.h"
#include "test_util.h"
#include "ui_harness.h"
#include "../summary/ui_script.h"

class SearchBarTest : public BeanServiceTest {
public:
    using LibStep = std::function<bool(CDlgNimbrelLib*)>;

    // Runs the library window of an edition with the steps given (they start
    // once the window shows); the window is closed after the last one.
    void RunLibrary(int productId, std::vector<LibStep> steps) {
        QNTest_SetSetting("ProductId", std::to_string(productId).c_str());
        bean.reset(new CNimbrelBean(&host));
        std::unique_ptr<CDlgNimbrelLib> lib(new CDlgNimbrelLib(bean.get(), nullptr));
        CDlgNimbrelLib* raw = lib.get();
        steps.push_back([](CDlgNimbrelLib* l) {
            l->CloseLibrary();
            return true;
        });
        std::vector<UiScript::Step> wrapped;
        // A step that never finishes is reported with the windows there are,
        // and skipped, so that the window still closes.
        auto deadline = std::make_shared<DWORD>(0);
        for (size_t i = 0; i < steps.size(); ++i) {
            auto s = steps[i];
            wrapped.push_back([s, raw, deadline, i] {
                if (*deadline == 0) *deadline = ::GetTickCount() + 30000;
                bool done = ::IsWindow(raw->GetSafeHwnd()) && raw->IsWindowVisible() && s(raw);
                if (!done && ::GetTickCount() > *deadline) {
                    ADD_FAILURE() << "step " << i << " never finished; windows:\n" << uih::DescribeWindows();
                    done = true;
                }
                if (done) *deadline = 0;
                return done;
            });
        }
        UiScript script(std::move(wrapped));
        lib->RunModal();
        EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
    }

protected:
    // The bar's window: the parent of the search box.
    template <class Bar>
    static Bar* FindBar(CDlgNimbrelLib* lib) {
        HWND box = uih::FindChild(lib->GetSafeHwnd(), IDC_EDIT_SEARCH);
        if (!box) return nullptr;
        return dynamic_cast<Bar*>(CWnd::FromHandlePermanent(::GetParent(box)));
    }
    static HWND SearchInner(CDlgNimbrelLib* lib) {
        HWND box = uih::FindChild(lib->GetSafeHwnd(), IDC_EDIT_SEARCH);
        return box ? ::GetDlgItem(box, IDC_EDIT_SEARCH_INNER) : nullptr;
    }
    // Types a keyword into the search box and presses Enter in it, through
    // the window's message loop.
    static void TypeAndEnter(CDlgNimbrelLib* lib, const char* keyword) {
        HWND inner = SearchInner(lib);
        ASSERT_NE(nullptr, inner);
        ::SetFocus(inner);
        ::SetWindowTextA(inner, keyword);
        ::PostMessageA(inner, WM_KEYDOWN, VK_RETURN, 1);
    }
    // SOAP requests of one operation seen so far.
    std::vector<sampleservice::LoggedRequest> Requests(const char* op) { return Service().ReadLog(op); }
    // A step that waits for a request of `op` whose fields match.
    LibStep WaitForRequest(const char* op, std::vector<std::pair<std::string, std::string>> fields,
                           sampleservice::LoggedRequest* out = nullptr) {
        auto deadline = std::make_shared<DWORD>(::GetTickCount() + 20000);
        return [this, op, fields, out, deadline](CDlgNimbrelLib*) {
            for (const auto& r : Requests(op)) {
                bool all = true;
                for (const auto& f : fields)
                    if (!r.Has(f.first) || r.Get(f.first) != f.second) all = false;
                if (all) {
                    if (out) *out = r;
                    return true;
                }
            }
            if (::GetTickCount() > *deadline) {
                ADD_FAILURE() << "no matching " << op << " request";
                return true;
            }
            return false;
        };
    }
    static LibStep Pause(int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left](CDlgNimbrelLib*) { return --*left <= 0; };
    }
};
