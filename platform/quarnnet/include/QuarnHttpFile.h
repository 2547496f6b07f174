// Whole-file HTTP download with size and MD5 checks.
#pragma once
#include "QuarnNetDef.h"
#include <string>
#include <vector>

class QNNETAPI CQuarnHttpFile {
public:
    // Tries `urls` in order (http and https; other schemes are refused)
    // until one yields exactly `expectedSize` bytes whose MD5 equals `md5`
    // (hex, any case). On success returns non-zero, `data` is a new char[]
    // the caller frees with delete[] and `dataSize` its length; on failure
    // returns 0, leaves `data` null and sets `errorText` ("QNInfoTip::..."
    // of the last address tried). When the progress wait of the calling
    // thread is given up, the download stops and no further address is
    // tried. `reserved` is kept for callers passing false.
    static int Download(const std::vector<std::string>& urls, const CString& md5, int expectedSize,
                        bool reserved, char*& data, int& dataSize, CString& errorText);
};
