// The six web-service commands. Each joins its own proxy (a whole gSOAP
// context, used by the one thread that runs the command) with QuarnNet's
// CSoapCommand. A command serves one request and is deleted by QuarnNet.
#pragma once
#include <winsock2.h>

#include <stdexcept>
#include <vector>

#include "CompRecords.h"
#include "SoapCommand.h"
#include "soapQNNimbrelWebServiceServiceSoapBindingProxy.h"

// The service path below QuarnNet's base address.
#define NIMBREL_SERVICE_PATH "webservice/nimbrel/QNNimbrelWithEnterprise"

// Base of every command: sets the module's hooks and modes on the context
// and lets QuarnNet reach the endpoint and the server's fault text.
class CNimbrelSoapCmd : public QNNimbrelWebServiceServiceSoapBindingProxy, public CSoapCommand {
public:
    explicit CNimbrelSoapCmd(void* arg);
    ~CNimbrelSoapCmd() override;
    CString GetServerFaultText() override;
    SOAP_FAILURE GetFailure() override;

protected:
    // The converted answer of an operation that returned rc, or null. A
    // status other than 200 fails the call even when the runtime read an
    // envelope; a conversion past its bound fails it as well.
    template <class Convert>
    void* Accept(int rc, Convert convert);

private:
    bool m_tooLarge = false;
};

// Kind 1: the rebar edition's category tree.
class CRbrQueryNimbrelBigTypeCmd : public CNimbrelSoapCmd {
public:
    explicit CRbrQueryNimbrelBigTypeCmd(void* arg);
    void* DoSoapCall() override;
};

// Kind 4: the installation edition's category tree for the host's major.
class CMepQueryNimbrelBigTypeCmd : public CNimbrelSoapCmd {
public:
    explicit CMepQueryNimbrelBigTypeCmd(void* arg);  // CString*, may be null
    void ArgCharsetConvert() override;
    void* DoSoapCall() override;

    CString majorName;  // the command's own copy; UTF-8 once converted

private:
    bool m_converted = false;
};

// Search commands own a copy of the caller's request, taken at
// construction, so the caller's request is never changed or freed.
class CSearchNimbrelCmdBase : public CNimbrelSoapCmd {
public:
    explicit CSearchNimbrelCmdBase(void* arg);  // COMP_QUERY_PARAM*, may be null
    ~CSearchNimbrelCmdBase() override;
    void CopyParam() override;

    COMP_QUERY_PARAM* searchArg;

protected:
    // Converts the texts the edition sends, once.
    void ConvertOnce(bool withMepFields);
    bool m_converted = false;
};

// Kind 2 (and, through kind 3, the advanced search): rebar edition.
class CRbrSearchNimbrelCmd : public CSearchNimbrelCmdBase {
public:
    explicit CRbrSearchNimbrelCmd(void* arg);
    void ArgCharsetConvert() override;
    void* DoSoapCall() override;
    // The bound is the one of the answer's context (none for a record that
    // belongs to no context); the second form takes it in bytes.
    static SEARCH_COMP_RES* ConvertResult(const ns1__qnNimbrelResult* answer);
    static SEARCH_COMP_RES* ConvertResult(const ns1__qnNimbrelResult* answer, size_t budget);

protected:
    template <class Request, class Response, class Call>
    void* Run(Call call);
};

class CRbrAdvSearchNimbrelCmd : public CRbrSearchNimbrelCmd {
public:
    explicit CRbrAdvSearchNimbrelCmd(void* arg);
    void* DoSoapCall() override;
};

// Kind 5 (and, through kind 6, the advanced search): installation edition.
class CMepSearchNimbrelCmd : public CSearchNimbrelCmdBase {
public:
    explicit CMepSearchNimbrelCmd(void* arg);
    void ArgCharsetConvert() override;
    void* DoSoapCall() override;
    static SEARCH_COMP_RES* ConvertResult(const ns1__qnNimbrelQueryResult4Mep* answer);
    static SEARCH_COMP_RES* ConvertResult(const ns1__qnNimbrelQueryResult4Mep* answer, size_t budget);

protected:
    template <class Request, class Response, class Call>
    void* Run(Call call);
};

class CMepAdvSearchNimbrelCmd : public CMepSearchNimbrelCmd {
public:
    explicit CMepAdvSearchNimbrelCmd(void* arg);
    void* DoSoapCall() override;
};

// The category answer of both editions as the window's tree; null for a
// null answer. Bound as ConvertResult's.
std::vector<CorpInfo>* ConvertTypeData(const ns1__qnNimbrelTypeData* answer);
std::vector<CorpInfo>* ConvertTypeData(const ns1__qnNimbrelTypeData* answer, size_t budget);

// What the converters may build from one answer: 8 times its bytes plus
// 4 MiB, far above any real page. References (href) let a small answer
// stand for far more; past the bound a converter throws this and keeps
// nothing.
struct ConversionBoundError : std::length_error {
    ConversionBoundError() : std::length_error("the answer converts to more than its bound") {}
};
size_t ConversionBudget(size_t answerBytes);
