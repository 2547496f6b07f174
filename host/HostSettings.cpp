/*
 * Resolves each setting from the environment first and the ini file second, without caching, and
 * HostSettingList splits the result of that same lookup.
 */
#include "HostSettings.h"
#include <windows.h>
#include <cctype>

std::string HostFolder()
{
    char path[MAX_PATH] = {0};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A length of MAX_PATH means the path was cut and 0 means failure; both give an empty folder.
    std::string p(path, n < MAX_PATH ? n : 0);
    size_t slash = p.find_last_of('\\');
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

std::string HostSetting(const char* name, const char* fallback)
{
    std::string env = std::string("NIMBREL_HOST_");
    for (const char* c = name; *c; ++c)
        env += (char)toupper((unsigned char)*c);
    char buf[4096];
    DWORD n = GetEnvironmentVariableA(env.c_str(), buf, sizeof buf);
    // 0 means unset or empty, and a value too long returns the size needed; in both cases the ini
    // file decides.
    if (n > 0 && n < sizeof buf)
        return std::string(buf, n);
    std::string ini = HostFolder() + "NimbrelHost.ini";
    n = GetPrivateProfileStringA("Host", name, fallback, buf, sizeof buf, ini.c_str());
    return std::string(buf, n);
}

std::vector<std::string> HostSettingList(const char* name)
{
    std::vector<std::string> items;
    std::string all = HostSetting(name);
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos)
            end = all.size();
        // Empty pieces are skipped: "a;;b" gives a and b, and an empty setting gives no items.
        if (end > start)
            items.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return items;
}
