// A host callback for the bean's tests: records what the bean hands over and
// answers as the test says.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "NimbrelService.h"

// Plays the host for a test: what the bean hands over is copied into records, and what it gets
// back comes from fields the test sets beforehand. Both insert callbacks append their record first
// and then ask NextAnswer, which picks the answer by the number of records so far. Payload bytes
// are copied during the call, so a test can still compare them after the bean has released its
// buffer. The list of hidden types is allocated and freed here, with a counter on each side so
// that a test can check that they balance.
class CTestHost : public INimbrelCallback {
public:
    struct Insert {
        std::string bigType, smallType;
        std::string bytes;  // copy of what the host received
        int size = 0;
        // Set when the record came through InsertComponentEx; the tip fields below are filled only
        // then.
        bool ex = false;
        std::string tipBigType, tipSmallType, tipTitle;
    };
    struct Preview {
        std::string bigType, smallType, bytes;
        int size = 0;
    };

    // Answers.
    CString majorName;
    std::vector<std::string> hidden;  // empty: the host hides nothing
    std::vector<CString> insertAnswers;  // one per insert, then "applied-<n>"
    bool showPropertyAnswer = true;
    CString typeDisplayText = "显示文本";
    // Run inside GetHiddenBigTypes (before the list is handed out) and
    // inside GetMajorName.
    std::function<void()> onHiddenGet, onMajorName;

    // What happened.
    std::vector<Insert> inserts;
    std::vector<Preview> previews;
    int majorNameCalls = 0, hiddenGets = 0, hiddenFrees = 0, viewCreates = 0;
    std::vector<std::string> shownApplied;  // applied names given to ShowComponentProperty
    std::vector<int> shownModes;

    void PreviewComponent(const CString& bigTypeName, const CString& smallTypeName, char* data,
                          int size) override {
        Preview p;
        p.bigType = (const char*)bigTypeName;
        p.smallType = (const char*)smallTypeName;
        // Copies by length, not up to a terminator, so zero bytes in a binary file survive.
        p.bytes.assign(data, data + size);
        p.size = size;
        previews.push_back(p);
    }
    CString InsertComponent(const CString& bigTypeName, const CString& smallTypeName, char* data,
                            int size) override {
        Insert in;
        in.bigType = (const char*)bigTypeName;
        in.smallType = (const char*)smallTypeName;
        in.bytes.assign(data, data + size);
        in.size = size;
        inserts.push_back(in);
        return NextAnswer();
    }
    bool ShowComponentProperty(const CString&, const CString&, const CString& appliedName,
                               int mode) override {
        shownApplied.push_back((const char*)appliedName);
        shownModes.push_back(mode);
        return showPropertyAnswer;
    }
    CString GetTypeDisplayText(const CString&) override { return typeDisplayText; }
    CString GetMajorName() override {
        ++majorNameCalls;
        // The hook runs before the answer is read, so it may still change majorName.
        if (onMajorName) onMajorName();
        return majorName;
    }
    CWnd* CreateComponentView(CWnd*, const CString&, const CString&, char*, int) override {
        ++viewCreates;
        // With no view created, ReleaseComponentView has no window to destroy and only clears the
        // pointer.
        return nullptr;
    }
    void GetHiddenBigTypes(HOST_STR_ARRAY** list) override {
        ++hiddenGets;
        if (onHiddenGet) onHiddenGet();
        // Leaves *list as the caller set it, so the caller must start with a null pointer.
        if (hidden.empty()) return;
        HOST_STR_ARRAY* a = new HOST_STR_ARRAY;
        a->items = new std::string[hidden.size()];
        for (size_t i = 0; i < hidden.size(); ++i) a->items[i] = hidden[i];
        a->reserved = 0;
        a->count = (int)hidden.size();
        *list = a;
    }
    CString InsertComponentEx(const APPLY_EX_ARG* arg) override {
        Insert in;
        in.bigType = arg->bigTypeName;
        in.smallType = arg->smallTypeName;
        in.bytes.assign(arg->data, arg->data + arg->size);
        in.size = arg->size;
        in.ex = true;
        in.tipBigType = arg->tipBigTypeName;
        in.tipSmallType = arg->tipSmallTypeName;
        in.tipTitle = arg->tipTitle;
        inserts.push_back(in);
        return NextAnswer();
    }
    void ReleaseComponentView(CWnd** view) override { *view = nullptr; }
    void FreeHiddenBigTypes(HOST_STR_ARRAY** list) override {
        // Counted even for a null list, so gets and frees can match when nothing was hidden.
        ++hiddenFrees;
        if (*list) {
            delete[] (*list)->items;
            delete *list;
            *list = nullptr;
        }
    }

private:
    // Call it only after the insert has been recorded, since n - 1 is the index. With two answers
    // set, inserts 1 and 2 take entries 0 and 1, and insert 3 gets "applied-3".
    CString NextAnswer() {
        size_t n = inserts.size();
        if (n <= insertAnswers.size()) return insertAnswers[n - 1];
        CString s;
        s.Format("applied-%d", (int)n);
        return s;
    }
};
