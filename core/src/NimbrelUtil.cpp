/*
 * Converts text between code pages, finds the folder of a loaded module and compares dotted
 * version numbers. The conversions go through UTF-16 in Convert and replace their argument in
 * place, so text that cannot be converted ends up empty. GetModuleFolder picks the module and
 * GetFolderOfModule cuts its path, falling back to the root of drive C.
 */
#include "NimbrelUtil.h"
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Source code page -> UTF-16 -> target code page. Empty on failure.
std::string Convert(const char* text, size_t length, UINT from, UINT to) {
    // The Windows calls take the length as an int and fail on 0, so both limits are checked before
    // the cast.
    if (length == 0 || length > 0x7FFFFFFF) return std::string();
    int wide = MultiByteToWideChar(from, 0, text, (int)length, nullptr, 0);
    if (wide <= 0) return std::string();
    std::vector<wchar_t> utf16((size_t)wide, L'\0');
    // The first call only measures; the second must write exactly that many characters, or the
    // result is dropped.
    if (MultiByteToWideChar(from, 0, text, (int)length, utf16.data(), wide) != wide)
        return std::string();
    int bytes = WideCharToMultiByte(to, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::string();
    std::string out((size_t)bytes, '\0');
    if (WideCharToMultiByte(to, 0, utf16.data(), wide, &out[0], bytes, nullptr, nullptr) != bytes)
        return std::string();
    return out;
}

const int kModulePathSize = 256;
}

void StrUtf8ToAnsi(std::string& text) { text = Convert(text.data(), text.size(), CP_UTF8, CP_ACP); }

void StrAnsiToUtf8(std::string& text) { text = Convert(text.data(), text.size(), CP_ACP, CP_UTF8); }

void CStrAnsiToUtf8(CString& text) {
    std::string out = Convert(text.GetString(), (size_t)text.GetLength(), CP_ACP, CP_UTF8);
    text = CString(out);
}

CString GetFolderOfModule(HMODULE module) {
    char path[kModulePathSize];
    // A full buffer means the path was cut (Wine then writes no terminating
    // zero): such a path gives no folder.
    DWORD n = GetModuleFileNameA(module, path, kModulePathSize);
    if (n == 0 || n >= (DWORD)kModulePathSize) return CString("c:\\");
    // The last backslash that is a separator, not the trail byte of a
    // double-byte character.
    int last = -1;
    // The scan runs forward because only from the start is it certain which bytes are lead bytes.
    for (DWORD i = 0; i < n; ++i) {
        if (IsDBCSLeadByteEx(CP_ACP, (BYTE)path[i]) && i + 1 < n) {
            ++i;
            continue;
        }
        if (path[i] == '\\') last = (int)i;
    }
    if (last <= 0) return CString("c:\\");
    // The backslash is kept: "C:\App\x.dll" has its last one at 6 and gives the 7 characters
    // "C:\App\". GetComponentPicFolder appends to it directly.
    return CString(path, last + 1);
}

CString GetModuleFolder() {
    HMODULE module = GetModuleHandleA("Torvane.dll");
    // If neither library is loaded the handle is null, and Windows then reports the path of the
    // running program.
    if (!module) module = GetModuleHandleA("QuarnNet.dll");
    return GetFolderOfModule(module);
}

// Parts compare as numbers, so 1.10 is above 1.9. When the shared parts are equal the longer
// version wins: 1.2.0 is above 1.2.
int CompareVersion(const CString& a, const CString& b) {
    auto parts = [](const CString& v) {
        std::vector<int> out;
        const char* s = v.GetString();
        for (;;) {
            out.push_back(atoi(s));
            const char* dot = strchr(s, '.');
            if (!dot) break;
            s = dot + 1;
        }
        return out;
    };
    std::vector<int> pa = parts(a), pb = parts(b);
    for (size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
        if (pa[i] > pb[i]) return 1;
        if (pa[i] < pb[i]) return -1;
    }
    if (pa.size() > pb.size()) return 1;
    if (pa.size() < pb.size()) return -1;
    return 0;
}
