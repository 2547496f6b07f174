// Running web-service commands: a command joins a SOAP proxy (in the
// module) with this base, and CUserAction runs it on the calling thread.
#pragma once
#include <string>
#include "QuarnNetDef.h"

class CSoapServerMgr;

// Result of one command run. The caller frees `result` (whose type the
// command defines) and the response itself.
struct ACTION_RESPONSE {
    int code = 0;          // 0, or the error code of errorText
    int success = 0;       // non-zero when the command returned a result
    void* result = nullptr;
    CString errorText;     // "QNInfoTip::code&&area?&&kind&&message" on failure
    CString detail;        // the server's raw fault text, if any
};

// Why a call gave no result, as the command's transport saw it; the runner
// turns it into the error code and text.
enum SOAP_FAILURE_KIND {
    SOAP_FAILURE_NONE = 0,     // nothing known: taken as no connection
    SOAP_FAILURE_CONNECTION,   // no connection, or it broke before the answer was whole
    SOAP_FAILURE_HTTP_STATUS,  // an HTTP status other than 200 and no SOAP fault
    SOAP_FAILURE_MALFORMED,    // not a well-formed SOAP envelope holding the answer
    SOAP_FAILURE_TOO_LARGE,    // the answer, or what it converts to, is past a bound
    SOAP_FAILURE_TYPE,         // a value the answer's type does not allow
};

struct SOAP_FAILURE {
    int kind = SOAP_FAILURE_NONE;
    int httpStatus = 0;  // with SOAP_FAILURE_HTTP_STATUS
};

// Member names stay clear of struct soap's (error, header, path, ...),
// since commands derive from a gSOAP proxy as well.
class QNNETAPI CSoapCommand {
public:
    // servicePath: the service's path below the base address; endpointSlot:
    // where the proxy reads its endpoint (the runner writes the full address
    // there when a base address is configured); arg: the command's argument.
    CSoapCommand(const CString& servicePath, char** endpointSlot, void* arg);
    virtual ~CSoapCommand();
    // Makes the call; returns a new result object, or null on failure.
    virtual void* DoSoapCall() = 0;
    // Takes a private copy of the caller's argument.
    virtual void CopyParam() {}
    // Converts the command's own texts to the wire's character set.
    virtual void ArgCharsetConvert() {}
    virtual CSoapServerMgr* GetSoapServerMgr();
    // Runs CopyParam, ArgCharsetConvert and DoSoapCall once each, with the
    // endpoint set from the base-address setting; returns a new response.
    virtual ACTION_RESPONSE* Command();
    // The server's fault text of the last call, or empty; commands override
    // it to read their proxy's fault.
    virtual CString GetServerFaultText() { return CString(); }
    // Why the last call gave no result; commands override it to read their
    // proxy's error.
    virtual SOAP_FAILURE GetFailure() { return SOAP_FAILURE(); }

    const CString& GetServicePath() const { return m_servicePath; }
    char** GetEndpointSlot() const { return m_endpointSlot; }
    void* GetCommandArg() const { return m_commandArg; }
    void SetCustomTag(const CString& tag) { m_customTag = tag; }
    const CString& GetCustomTag() const { return m_customTag; }

private:
    CString m_servicePath;
    char** m_endpointSlot;
    void* m_commandArg;
    CString m_customTag;
    std::string m_endpoint;   // what *m_endpointSlot points to during the call
};

// Runs one command. The command belongs to the action from construction
// on; SyncAction deletes it after the run (the destructor deletes a command
// that never ran).
class QNNETAPI CUserAction {
public:
    explicit CUserAction(CSoapCommand* command);
    virtual ~CUserAction();
    CUserAction(const CUserAction&) = delete;
    CUserAction& operator=(const CUserAction&) = delete;
    void SetQNCustomTagVal(const CString& tag);
    // Runs CopyParam, ArgCharsetConvert and DoSoapCall once each on this
    // thread; returns a new response (never null unless out of memory).
    ACTION_RESPONSE* SyncAction();

private:
    CSoapCommand* m_command;
    CString m_tag;
};
