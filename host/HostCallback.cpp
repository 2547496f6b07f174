/*
 * Gives each component received from the module a numbered name, writes its bytes to a .qcf file,
 * keeps a copy in the applied map and then reports the name through onChange. InsertComponentEx
 * passes its work to InsertComponent, so both entries share one counter and one map, and
 * ShowComponentProperty answers from that map. Views and hidden-type lists are allocated here and
 * must come back to ReleaseComponentView and FreeHiddenBigTypes, which match how they were made.
 */
#include "HostCallback.h"
#include <cstdio>
#include <cstring>
#include <vector>
#include "HostSettings.h"

namespace {

// A file name made of the type name: characters a file name cannot hold
// become '_'.
std::string SafeFilePart(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = (unsigned char)text[i];
        // In a double-byte code page the second byte may equal '\' or '|', so a pair is copied
        // whole; testing it alone would split the character.
        if (IsDBCSLeadByteEx(CP_ACP, c) && i + 1 < text.size()) {
            out += text[i];
            out += text[++i];
            continue;
        }
        // The control-character test comes first because strchr would also match a zero byte, at
        // the list's terminator. "a.b-3" becomes "a_b-3".
        out += (c < 0x20 || strchr("\\/:*?\"<>|.", c)) ? '_' : (char)c;
    }
    return out.empty() ? std::string("component") : out;
}

} // namespace

CHostCallback::CHostCallback() : componentFolder(HostFolder() + "HostComponents\\")
{
    CreateDirectoryA(componentFolder.c_str(), nullptr);
}

void CHostCallback::PreviewComponent(const CString& bigTypeName, const CString& smallTypeName, char*, int size)
{
    printf("host: preview %s/%s (%d bytes)\n", bigTypeName.GetString(), smallTypeName.GetString(), size);
}

CString CHostCallback::InsertComponent(const CString& bigTypeName, const CString& smallTypeName, char* data,
                                       int size)
{
    // An empty name tells the caller that nothing was applied; no number is used up.
    if (!data || size <= 0)
        return CString();
    CString name;
    // The counter runs across all small types: "A-1" may be followed by "B-2". It restarts at 1
    // with each object, so a later run can overwrite files of an earlier one.
    name.Format("%s-%d", smallTypeName.GetString(), m_nextId++);
    std::string bytes(data, (size_t)size);
    std::string path = componentFolder + SafeFilePart(name.GetString()) + ".qcf";
    if (FILE* f = fopen(path.c_str(), "wb")) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    // The key is the name as returned to the module, not its file-safe form, because
    // ShowComponentProperty looks it up that way.
    applied[name.GetString()] = bytes;
    printf("host: applied %s/%s as %s (%d bytes)\n", bigTypeName.GetString(), smallTypeName.GetString(),
           name.GetString(), size);
    // Runs after the map entry is stored, so a handler can already find the bytes under this name.
    if (onChange)
        onChange(name.GetString(), false);
    return name;
}

bool CHostCallback::ShowComponentProperty(const CString&, const CString&, const CString& appliedName, int mode)
{
    // count leaves the map untouched; operator[] would add an unknown name and make the next query
    // find it.
    bool known = applied.count(appliedName.GetString()) != 0;
    printf("host: show %s (mode %d): %s\n", appliedName.GetString(), mode, known ? "found" : "gone");
    if (known && onChange)
        onChange(appliedName.GetString(), true);
    return known;
}

CString CHostCallback::GetTypeDisplayText(const CString& typeName)
{
    CString text;
    text.Format("%s类构件(%s)", typeName.GetString(), typeName.GetString());
    return text;
}

CString CHostCallback::GetMajorName()
{
    return CString(HostSetting("Major").c_str());
}

namespace {
const char kViewClass[] = "NimbrelHostSummaryView";

LRESULT CALLBACK ViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_SIZE) {
        // The edit control is the view's only child. While the view itself is being created there
        // is none yet, and the message is ignored.
        if (HWND edit = GetWindow(h, GW_CHILD))
            MoveWindow(edit, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
        return 0;
    }
    return DefWindowProcA(h, msg, wp, lp);
}
} // namespace

CWnd* CHostCallback::CreateComponentView(CWnd* parent, const CString& bigTypeName, const CString& smallTypeName,
                                         char* data, int size)
{
    if (!parent || !parent->GetSafeHwnd())
        return nullptr;
    // A window class is registered once per process; a failed attempt leaves the flag false, so
    // the next call tries again.
    static bool registered = false;
    HINSTANCE inst = GetModuleHandleA(nullptr);
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ViewProc;
        wc.hInstance = inst;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = kViewClass;
        registered = RegisterClassA(&wc) != 0;
    }
    HWND view = CreateWindowExA(WS_EX_CLIENTEDGE, kViewClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100,
                                parent->GetSafeHwnd(), nullptr, inst, nullptr);
    if (!view)
        return nullptr;
    // The summary file is text; show it as it came, with a short header.
    std::string text = std::string(bigTypeName.GetString()) + " / " + smallTypeName.GetString() + "\r\n\r\n";
    if (data && size > 0)
        text.append(data, (size_t)size);
    HWND edit = CreateWindowExA(0, "EDIT", text.c_str(),
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                                0, 0, 100, 100, view, nullptr, inst, nullptr);
    (void)edit;
    CWnd* wnd = new CWnd;
    wnd->Attach(view);
    return wnd;
}

void CHostCallback::ReleaseComponentView(CWnd** view)
{
    if (!view || !*view)
        return;
    CWnd* wnd = *view;
    // Detaching first leaves the CWnd without a window, so its destructor has none to destroy. The
    // handle may already be dead if the parent was destroyed, hence the IsWindow test. Destroying
    // the view takes its edit control along.
    HWND h = wnd->Detach();
    if (h && IsWindow(h))
        DestroyWindow(h);
    delete wnd;
    *view = nullptr;
}

void CHostCallback::GetHiddenBigTypes(HOST_STR_ARRAY** list)
{
    if (!list)
        return;
    *list = nullptr;
    std::vector<std::string> hidden = HostSettingList("HiddenTypes");
    // With nothing hidden the caller gets a null list, not an array of zero items.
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

CString CHostCallback::InsertComponentEx(const APPLY_EX_ARG* arg)
{
    if (!arg)
        return CString();
    printf("host: applied at the tip %s/%s/%s\n", arg->tipBigTypeName.c_str(), arg->tipSmallTypeName.c_str(),
           arg->tipTitle.c_str());
    // The tip fields are only logged; null data or a size of 0 is refused by InsertComponent.
    return InsertComponent(CString(arg->bigTypeName.c_str()), CString(arg->smallTypeName.c_str()), arg->data,
                           arg->size);
}

void CHostCallback::FreeHiddenBigTypes(HOST_STR_ARRAY** list)
{
    if (list && *list) {
        delete[] (*list)->items;
        delete *list;
        *list = nullptr;
    }
}
