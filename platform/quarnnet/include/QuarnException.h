// Error texts of the network library and their presentation.
#pragma once
#include "QuarnNetDef.h"

// Error texts have the form "QNInfoTip::<code>&&<area>?&&<kind>&&<message>".
enum QN_ERROR_CODE {
    QN_ERR_NETWORK = 1001,     // no connection / server gone (retry may help)
    QN_ERR_SESSION = 1002,     // server session (retry may help)
    QN_ERR_SERVER = 1003,      // server fault or HTTP 5xx (retry may help)
    QN_ERR_REQUEST = 1004,     // request refused by the server
    QN_ERR_NOT_FOUND = 1005,   // nothing found (never retried)
    QN_ERR_DATA = 1006,        // broken data: size or MD5 mismatch (retry may help)
    QN_ERR_TIMEOUT = 1007,     // time-out (retry may help)
    QN_ERR_ADDRESS = 1008,     // refused address or scheme
    QN_ERR_HTTP_SERVER = 1009, // HTTP 5xx (or busy) without a SOAP fault (retry may help)
    QN_ERR_HTTP_STATUS = 1010, // any other HTTP status than 200 without a SOAP fault
    QN_ERR_BAD_ANSWER = 1011,  // not a well-formed SOAP envelope holding the answer (retry may help)
    QN_ERR_TOO_LARGE = 1012,   // the answer, or what it converts to, is past a bound
    QN_ERR_TYPE = 1013,        // a value of the wrong type in the answer
};

class QNNETAPI CQuarnException {
public:
    // `flag` is kept for the caller (GetFlag) and changes nothing here.
    CQuarnException(const CString& text, int flag = 0);
    virtual ~CQuarnException();

    // Non-zero when the text is not of the form above.
    int IsUnknownException() const;
    // The code, or -1 for an unknown text.
    int GetErrorCode() const;
    // The message part; the whole text for an unknown text.
    CString GetErrorMsg() const;
    CString GetErrorArea() const;
    CString GetErrorKind() const;
    const CString& GetText() const { return m_text; }
    int GetFlag() const { return m_flag; }
    // Whether a retry can help with this error at all.
    bool IsRetryable() const;
    // With `present` non-zero shows the message to the user ("Quarn软件"):
    // a retryable error asks Retry/Cancel, any other is shown with OK.
    // Returns non-zero when the error was dealt with and a retry may succeed
    // (the user chose Retry); never for an unknown text or code 1005.
    int HandleException(int present = 1);

    // Builds a text of the form above.
    static CString MakeText(int code, const char* area, const char* kind, const char* message);

private:
    CString m_text;
    int m_flag;
    int m_code;
    CString m_area, m_kind, m_message;
};
