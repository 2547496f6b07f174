// Background picture downloads into a local folder.
#pragma once
#include "QuarnNetDef.h"
#include <string>
#include <vector>

struct QNPicMngState;

// Each picture is written to a temporary file and renamed into place; then,
// while the window still exists, it is sent `msg` with lParam pointing to a
// CString holding the picture's full local path (valid for the call only).
// Delete the object only after CancelAllThread (the destructor calls it too).
class QNNETAPI CCloudPicMng {
public:
    // `synchronous` true downloads inside GetPic on the calling thread;
    // the module passes false (background threads). The folder is created.
    CCloudPicMng(bool synchronous, const CString& folder);
    virtual ~CCloudPicMng();
    CCloudPicMng(const CCloudPicMng&) = delete;
    CCloudPicMng& operator=(const CCloudPicMng&) = delete;

    // Returns the full local path when the picture is already there (with
    // the expected size); otherwise starts its download and returns empty.
    // A fileName that is not a plain file name is refused (empty, nothing
    // downloaded), as is any request after CancelAllThread.
    CString GetPic(const CString& fileName, const CString& md5, const std::vector<std::string>& urls,
                   long long size, UINT msg, HWND wnd);
    // Same for a window object (anything with GetSafeHwnd()).
    template <class W>
    CString GetPic(const CString& fileName, const CString& md5, const std::vector<std::string>& urls,
                   long long size, UINT msg, W* wnd) {
        return GetPic(fileName, md5, urls, size, msg, wnd ? (HWND)wnd->GetSafeHwnd() : (HWND)nullptr);
    }
    // Stops every transfer (open connections are closed) and joins the
    // threads; no message is sent afterwards.
    void CancelAllThread();

    const CString& GetFolder() const;
    // Whether `name` is a plain file name (no separators, "..", colons,
    // device names, control characters; not over-long).
    static bool IsPlainFileName(const CString& name);

private:
    QNPicMngState* m_state;
};
