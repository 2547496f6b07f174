// A host for the summary dialog's tests: builds a real view window from the
// summary bytes (an edit showing them, as the sample host does) and records
// the order of view creation, view release and the freeing of the bytes.
#pragma once
#include <string>
#include <vector>
#include "TestHost.h"

// Events in the order they happened ("create", "release", "free").
extern std::vector<std::string> g_events;
// The buffer whose array delete is recorded as "free".
extern const void* g_watchedBuffer;

class CSummaryTestHost : public CTestHost {
public:
    struct View {
        CWnd* parent = nullptr;
        std::string bigType, smallType, bytes;
        int size = 0;
        const char* data = nullptr;
    };
    std::vector<View> views;
    bool buildViews = true;
    CWnd* liveView = nullptr;

    CWnd* CreateComponentView(CWnd* parent, const CString& bigTypeName, const CString& smallTypeName,
                              char* data, int size) override {
        View v;
        v.parent = parent;
        v.bigType = (const char*)bigTypeName;
        v.smallType = (const char*)smallTypeName;
        v.bytes.assign(data, data + size);
        v.size = size;
        v.data = data;
        views.push_back(v);
        g_events.push_back("create");
        g_watchedBuffer = data;
        if (!buildViews) return nullptr;
        std::string text = v.bigType + " / " + v.smallType + "\r\n\r\n" + v.bytes;
        HWND h = ::CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", text.c_str(),
                                   WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL, 0, 0, 100,
                                   100, parent->GetSafeHwnd(), nullptr, nullptr, nullptr);
        if (!h) return nullptr;
        liveView = new CWnd;
        liveView->Attach(h);
        return liveView;
    }
    void ReleaseComponentView(CWnd** view) override {
        g_events.push_back("release");
        // A real host's view may still read the bytes it was built from.
        if (!views.empty() && views.back().data)
            releasedWithIntactBytes =
                std::string(views.back().data, views.back().data + views.back().size) == views.back().bytes;
        if (*view) {
            HWND h = (*view)->Detach();
            if (h && ::IsWindow(h)) ::DestroyWindow(h);
            delete *view;
        }
        *view = nullptr;
        liveView = nullptr;
    }
    bool releasedWithIntactBytes = false;
};
