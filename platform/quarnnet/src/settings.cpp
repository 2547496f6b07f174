// Settings: test values over environment variables over "QuarnNet.ini"
// beside the DLL over built-in defaults. Read from any thread.
#include <map>
#include <mutex>
#include <cstring>
#include "internal.h"
#include "NetBase.h"
#include "QuarnNetTest.h"

namespace {
// Resolves named settings through several layers and builds the CNetBase answers from them. The
// table lists the known names with their environment variable and default; a name outside it
// yields an empty text. Setting returns the first layer that has a value, and holds g_mutex while
// it looks. The file is read once, when a lookup first gets that far, and its values stay until
// QNTest_ResetSettings. SettingInt puts number parsing on top.
struct SettingDef {
    const char* name;
    const char* env;
    const char* fallback;
};
// The defaults let the demo start: the rebar edition against the proxy's
// default address.
const SettingDef kSettings[] = {
    {"ProductId", "QUARNNET_PRODUCT_ID", "2"},
    {"ProductVersion", "QUARNNET_PRODUCT_VERSION", "5.1.0.3"},
    {"Link1Text", "QUARNNET_LINK1_TEXT", "如何使用Nimbrel库？"},
    {"Link1Url", "QUARNNET_LINK1_URL", "http://127.0.0.1/help/nimbrel.html"},
    {"Link2Text", "QUARNNET_LINK2_TEXT", "构件编码说明"},
    {"Link2Url", "QUARNNET_LINK2_URL", "http://127.0.0.1/help/coding.html"},
    {"ServiceBase", "QUARNNET_SERVICE_BASE", ""},
    {"GuideEnabled", "QUARNNET_GUIDE_ENABLED", "1"},
    {"TipWaitMs", "QUARNNET_TIP_WAIT_MS", "30000"},
};

std::mutex g_mutex;
std::map<std::string, std::string> g_testValues;
// Holds only the keys the file really contains, so a missing one falls through to the default.
std::map<std::string, std::string> g_fileValues;
bool g_fileLoaded = false;

// Returns null for a null or unknown name. The pointer leads into the static table and stays
// valid.
const SettingDef* Find(const char* name) {
    for (const SettingDef& d : kSettings)
        if (name && strcmp(d.name, name) == 0) return &d;
    return nullptr;
}

// The caller holds g_mutex. The flag is set before reading, so a missing file is not looked for
// again at each lookup.
void LoadFileLocked() {
    if (g_fileLoaded) return;
    g_fileLoaded = true;
    // QUARNNET_SETTINGS_FILE names another settings file (demo, tests).
    char other[MAX_PATH];
    DWORD n0 = GetEnvironmentVariableA("QUARNNET_SETTINGS_FILE", other, sizeof other);
    // For a value that does not fit, the call returns the size needed, so n0 reaches sizeof other
    // and the file beside the DLL is used.
    std::string ini = (n0 > 0 && n0 < sizeof other) ? std::string(other, n0) : qn::ModuleFolder() + "QuarnNet.ini";
    for (const SettingDef& d : kSettings) {
        char buf[2048];
        // The default "\x01" tells a missing key from an empty one. A key present without a value
        // returns 0 characters and is stored as "", which then hides the built-in default.
        DWORD n = GetPrivateProfileStringA("QuarnNet", d.name, "\x01", buf, sizeof buf, ini.c_str());
        if (!(n == 1 && buf[0] == '\x01')) g_fileValues[d.name] = std::string(buf, n);
    }
}
}  // namespace

namespace qn {
std::string Setting(const char* name) {
    const SettingDef* def = Find(name);
    if (!def) return std::string();
    std::lock_guard<std::mutex> lock(g_mutex);
    // A test value wins even when it is empty.
    auto t = g_testValues.find(def->name);
    if (t != g_testValues.end()) return t->second;
    char buf[2048];
    DWORD n = GetEnvironmentVariableA(def->env, buf, sizeof buf);
    // An empty variable, or one of 2048 bytes or more, is passed over and the file is asked next.
    if (n > 0 && n < sizeof buf) return std::string(buf, n);
    LoadFileLocked();
    auto f = g_fileValues.find(def->name);
    if (f != g_fileValues.end()) return f->second;
    return def->fallback;
}

// The fallback serves for an empty value or one with trailing characters: "30000" gives 30000,
// "30000ms" gives the fallback. It is separate from the table's default, which Setting has already
// applied.
int SettingInt(const char* name, int fallback) {
    std::string s = Setting(name);
    if (s.empty()) return fallback;
    char* end = nullptr;
    long v = strtol(s.c_str(), &end, 10);
    return (end && *end == '\0') ? (int)v : fallback;
}
}  // namespace qn

// A null value removes the test value, so the lower layers show again. Unknown names are ignored.
extern "C" QNNETAPI void QNTest_SetSetting(const char* name, const char* value) {
    const SettingDef* def = Find(name);
    if (!def) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (value) g_testValues[def->name] = value;
    else g_testValues.erase(def->name);
}

// Also forgets the file, so the next lookup that reaches it reads it anew, perhaps from another
// path.
extern "C" QNNETAPI void QNTest_ResetSettings() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_testValues.clear();
    g_fileValues.clear();
    g_fileLoaded = false;
}

int CNetBase::GetProductId() { return qn::SettingInt("ProductId", 0); }

CString CNetBase::GetProductFullVer() { return CString(qn::Setting("ProductVersion")); }

CString CNetBase::GetServiceBaseAddress() { return CString(qn::Setting("ServiceBase")); }

// Returns 1 with `info` filled, or 0 with it untouched. Only the ids 1 and 2 exist.
int CNetBase::GetQNLinkInfo(int id, int kind, QNLinkInfo& info, int reserved) {
    (void)kind;
    (void)reserved;
    if (id != 1 && id != 2) return 0;
    std::string text = qn::Setting(id == 1 ? "Link1Text" : "Link2Text");
    std::string url = qn::Setting(id == 1 ? "Link1Url" : "Link2Url");
    // A link without an address is not available (as without a connection).
    if (url.empty()) return 0;
    info.linkText = text.c_str();
    info.linkUrl = url.c_str();
    info.linkTip = url.c_str();
    info.linkId = id;
    return 1;
}

// A null `info` counts as no link.
int CNetBase::GetQNLinkInfo(int id, int kind, QNLinkInfo* info, int reserved) {
    return info ? GetQNLinkInfo(id, kind, *info, reserved) : 0;
}
