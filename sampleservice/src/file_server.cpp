/*
 * Turns a download path into the full path of a data file through a series of checks, each able to
 * refuse it. ResolveDownload picks the folder from the prefix, decodes the name, tests its form,
 * looks it up in the catalogue and only then asks Windows about the path. The order keeps names of
 * a bad form away from the file system.
 */
#include "file_server.h"
#include "../common/wire_text.h"
#include <windows.h>
#include <cctype>
#include <cstring>

namespace sample {

namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = (char)toupper((unsigned char)c);
    return s;
}

// Windows treats a device name as the device even with an extension, so only the part before the
// first dot counts: "con .txt" is reduced to "CON".
bool IsDeviceName(const std::string& name) {
    std::string base = Upper(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* d : devices)
        if (base == d) return true;
    // Exactly one digit may follow, so "COM1" matches and "COM10" does not.
    if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
        base[3] >= '0' && base[3] <= '9')
        return true;
    return false;
}

// Compares the folder too, so a picture can't be fetched under "/files/". The match is exact,
// including case.
bool IsCatalogued(const Catalogue& catalogue, const std::string& folder, const std::string& name) {
    for (const Component& c : catalogue.Components()) {
        for (const auto* f : {&c.file, &c.summary, &c.picture})
            if (*f && (*f)->folder == folder && (*f)->fileName == name) return true;
    }
    return false;
}

// When the buffer is too small the call returns the needed length, hence the n >= sizeof(buf)
// test. Failure gives an empty string.
std::string FullPath(const std::string& path) {
    char buf[MAX_PATH * 2];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof(buf), buf, nullptr);
    return n == 0 || n >= sizeof(buf) ? std::string() : std::string(buf, n);
}

}

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        // Bytes above 0x7F pass, which allows UTF-8 names. A zero byte must be refused before the
        // next line, because strchr would match it with the terminator.
        if (c < 0x20 || c == 0x7F) return false;
        if (strchr("/\\:*?\"<>|", c)) return false;
    }
    // Windows drops trailing dots and blanks, so such a name would open a file with another name.
    if (name.back() == '.' || name.back() == ' ') return false;
    return !IsDeviceName(name);
}

// fullPath is set only on success, but contentType may be set even when the result is false.
bool ResolveDownload(const Catalogue& catalogue, const std::string& dataFolder, const std::string& urlPath,
                     std::string& fullPath, std::string& contentType) {
    std::string folder;
    std::string encoded;
    if (urlPath.compare(0, 7, "/files/") == 0) {
        folder = "files";
        encoded = urlPath.substr(7);
        contentType = "application/octet-stream";
    } else if (urlPath.compare(0, 10, "/pictures/") == 0) {
        folder = "pictures";
        encoded = urlPath.substr(10);
        contentType = "image/jpeg";
    } else {
        return false;
    }
    bool ok = true;
    std::string name = sampletext::PercentDecode(encoded, false, &ok);
    if (!ok || name.find('\0') != std::string::npos || !IsPlainFileName(name)) return false;
    if (!IsCatalogued(catalogue, folder, name)) return false;
    // The name is plain and listed; the prefix check guards the data folder anyway.
    std::string root = FullPath(dataFolder + folder + "\\");
    std::string full = FullPath(dataFolder + folder + "\\" + name);
    // The root ends in a backslash, so what follows it must be a bare name with no further
    // backslash. Case is ignored as in Windows paths. An empty full path, from a failed FullPath,
    // fails the size test.
    if (root.empty() || full.size() <= root.size() || _strnicmp(full.c_str(), root.c_str(), root.size()) != 0 ||
        full.find('\\', root.size()) != std::string::npos)
        return false;
    DWORD attrs = GetFileAttributesA(full.c_str());
    // A reparse point could lead out of the data folder.
    if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    fullPath = full;
    return true;
}

}
