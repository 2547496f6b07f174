// The six commands: fill the request from the command's own data, call the
// proxy, convert the answer. Any SOAP error gives a null result; the
// transport hooks have logged what went wrong.
#include "NimbrelCommands.h"

#include <new>

#include "NimbrelUtil.h"
#include "SoapHooks.h"

// ---- common base ------------------------------------------------------

CNimbrelSoapCmd::CNimbrelSoapCmd(void* arg)
    : QNNimbrelWebServiceServiceSoapBindingProxy(),
      CSoapCommand(CString(NIMBREL_SERVICE_PATH), const_cast<char**>(&soap_endpoint), arg) {
    // The proxy is the first base class, so the gSOAP context is initialised, and its
    // soap_endpoint exists, before CSoapCommand receives that member's address. The hooks go on
    // last so that they replace the context's defaults.
    InstallSoapHooks(this);
}

CNimbrelSoapCmd::~CNimbrelSoapCmd() {}

CString CNimbrelSoapCmd::GetServerFaultText() {
    // Only a fault the server sent: the runtime keeps its own connection
    // and parsing failures in the same record.
    if (!this->fault || (this->error != SOAP_FAULT && this->error != SOAP_SVR_FAULT && this->error != SOAP_CLI_FAULT))
        return CString();
    const char* text = ::soap_fault_string(this);
    if (!text || !*text)
        return CString();
    // The text belongs to the context, so the conversion works on a copy.
    std::string ansi = text;
    StrUtf8ToAnsi(ansi);
    return CString(ansi);
}

SOAP_FAILURE CNimbrelSoapCmd::GetFailure() {
    if (m_tooLarge) {
        SOAP_FAILURE failure;
        failure.kind = SOAP_FAILURE_TOO_LARGE;
        return failure;
    }
    return ClassifySoapFailure(this);
}

template <class Convert>
void* CNimbrelSoapCmd::Accept(int rc, Convert convert) {
    // Status 0: an answer read without HTTP (a stream).
    if (rc != SOAP_OK || (this->status != 0 && this->status != 200))
        return nullptr;
    try {
        return convert();
    } catch (const ConversionBoundError&) {
        m_tooLarge = true;
    } catch (const std::bad_alloc&) {
        m_tooLarge = true;
    }
    return nullptr;
}

// ---- kind 1 -----------------------------------------------------------

CRbrQueryNimbrelBigTypeCmd::CRbrQueryNimbrelBigTypeCmd(void* arg) : CNimbrelSoapCmd(arg) {}

void* CRbrQueryNimbrelBigTypeCmd::DoSoapCall() {
    ns1__getQNNimbrelTypeData request;
    ns1__getQNNimbrelTypeDataResponse response;
    return Accept(getQNNimbrelTypeData(&request, &response), [&] { return ConvertTypeData(response.return_); });
}

// ---- kind 4 -----------------------------------------------------------

CMepQueryNimbrelBigTypeCmd::CMepQueryNimbrelBigTypeCmd(void* arg) : CNimbrelSoapCmd(arg) {
    // A null argument stands for the empty major name.
    if (arg)
        majorName = *static_cast<const CString*>(arg);
}

// The flag keeps a second call from converting text that is already UTF-8, which would garble it.
// DoSoapCall calls this itself, so it works whether or not the conversion was run beforehand.
void CMepQueryNimbrelBigTypeCmd::ArgCharsetConvert() {
    if (m_converted)
        return;
    m_converted = true;
    CStrAnsiToUtf8(majorName);
}

void* CMepQueryNimbrelBigTypeCmd::DoSoapCall() {
    ArgCharsetConvert();
    ns1__getQNNimbrelTypeData4Mep request;
    ns1__getQNNimbrelTypeData4MepResponse response;
    request.arg0 = const_cast<char*>(majorName.GetString());
    return Accept(getQNNimbrelTypeData4Mep(&request, &response), [&] { return ConvertTypeData(response.return_); });
}

// ---- search commands --------------------------------------------------

CSearchNimbrelCmdBase::CSearchNimbrelCmdBase(void* arg)
    : CNimbrelSoapCmd(arg),
      searchArg(arg ? new COMP_QUERY_PARAM(*static_cast<const COMP_QUERY_PARAM*>(arg)) : nullptr) {}

// The copy is null when the command was made without an argument; delete accepts that.
CSearchNimbrelCmdBase::~CSearchNimbrelCmdBase() { delete searchArg; }

void CSearchNimbrelCmdBase::CopyParam() {
    // The copy was taken at construction: the caller may free its request
    // as soon as CreateCmd returns.
}

// Converts in place, so searchArg holds UTF-8 afterwards. The first call decides which fields are
// converted: a later call with another flag does nothing. That is why each edition passes the same
// value from ArgCharsetConvert and from Run.
void CSearchNimbrelCmdBase::ConvertOnce(bool withMepFields) {
    if (m_converted || !searchArg)
        return;
    m_converted = true;
    StrAnsiToUtf8(searchArg->sortField);
    StrAnsiToUtf8(searchArg->bigTypeName);
    StrAnsiToUtf8(searchArg->smallTypeName);
    StrAnsiToUtf8(searchArg->title);
    if (withMepFields) {
        StrAnsiToUtf8(searchArg->majorName);
        StrAnsiToUtf8(searchArg->company);
        StrAnsiToUtf8(searchArg->productModel);
    }
}

namespace {

// Gives gSOAP a writable pointer without copying. For an empty string it points to the terminator,
// so the field is sent empty rather than left out as a null pointer would be. The pointer holds
// until the string is next changed.
char* Text(std::string& s) { return &s[0]; }

// arg1 and arg2, the same for every list query; they point into the
// command's own request.
struct PageArgs {
    ns1__qnBasicQueryParam basic;
    // basic.sortType points into this member, not into the request. The object therefore has to
    // outlive the call, and a copy of it would still point to the original's text.
    std::string sortType;

    explicit PageArgs(COMP_QUERY_PARAM& q) : sortType(q.ascending ? "asc" : "desc") {
        basic.page = &q.page;
        basic.pageSize = &q.pageSize;
        basic.sortField = Text(q.sortField);
        basic.sortType = Text(sortType);
    }
};

}  // namespace

template <class Request, class Response, class Call>
void* CRbrSearchNimbrelCmd::Run(Call call) {
    ConvertOnce(false);
    if (!searchArg)
        return nullptr;
    COMP_QUERY_PARAM& q = *searchArg;
    ns1__qnComponentQueryParam filter;
    filter.bigTypeName = Text(q.bigTypeName);
    filter.smallTypeName = Text(q.smallTypeName);
    filter.title = Text(q.title);
    PageArgs page(q);
    Request request;
    request.arg0 = &filter;
    request.arg1 = &page.basic;
    request.arg2 = &q.enterpriseId;
    Response response;
    return Accept(call(&request, &response), [&] { return ConvertResult(response.return_); });
}

template <class Request, class Response, class Call>
void* CMepSearchNimbrelCmd::Run(Call call) {
    ConvertOnce(true);
    if (!searchArg)
        return nullptr;
    COMP_QUERY_PARAM& q = *searchArg;
    ns1__qnComponentQueryParam4Mep filter;
    filter.bigTypeName = Text(q.bigTypeName);
    filter.company = Text(q.company);
    filter.majorName = Text(q.majorName);
    filter.productModel = Text(q.productModel);
    filter.smallTypeName = Text(q.smallTypeName);
    filter.title = Text(q.title);
    PageArgs page(q);
    Request request;
    request.arg0 = &filter;
    request.arg1 = &page.basic;
    request.arg2 = &q.enterpriseId;
    Response response;
    return Accept(call(&request, &response), [&] { return ConvertResult(response.return_); });
}

CRbrSearchNimbrelCmd::CRbrSearchNimbrelCmd(void* arg) : CSearchNimbrelCmdBase(arg) {}

// Run repeats this call, which then finds the flag set and does nothing.
void CRbrSearchNimbrelCmd::ArgCharsetConvert() { ConvertOnce(false); }

void* CRbrSearchNimbrelCmd::DoSoapCall() {
    // The request and response types are named because they cannot be deduced from the lambda; its
    // own type fills the third parameter.
    return Run<ns1__getQNNimbrelInfoList, ns1__getQNNimbrelInfoListResponse>(
        [this](ns1__getQNNimbrelInfoList* rq, ns1__getQNNimbrelInfoListResponse* rs) {
            return getQNNimbrelInfoList(rq, rs);
        });
}

CRbrAdvSearchNimbrelCmd::CRbrAdvSearchNimbrelCmd(void* arg) : CRbrSearchNimbrelCmd(arg) {}

// Only the service operation changes here; the copied request, its conversion and the result type
// are those of the plain search.
void* CRbrAdvSearchNimbrelCmd::DoSoapCall() {
    return Run<ns1__getQNNimbrelInfoList4Advanced, ns1__getQNNimbrelInfoList4AdvancedResponse>(
        [this](ns1__getQNNimbrelInfoList4Advanced* rq, ns1__getQNNimbrelInfoList4AdvancedResponse* rs) {
            return getQNNimbrelInfoList4Advanced(rq, rs);
        });
}

CMepSearchNimbrelCmd::CMepSearchNimbrelCmd(void* arg) : CSearchNimbrelCmdBase(arg) {}

void CMepSearchNimbrelCmd::ArgCharsetConvert() { ConvertOnce(true); }

void* CMepSearchNimbrelCmd::DoSoapCall() {
    return Run<ns1__getQNNimbrelInfoList4Mep, ns1__getQNNimbrelInfoList4MepResponse>(
        [this](ns1__getQNNimbrelInfoList4Mep* rq, ns1__getQNNimbrelInfoList4MepResponse* rs) {
            return getQNNimbrelInfoList4Mep(rq, rs);
        });
}

CMepAdvSearchNimbrelCmd::CMepAdvSearchNimbrelCmd(void* arg) : CMepSearchNimbrelCmd(arg) {}

// Overrides just the call, so the installation fields are still converted by the inherited
// ArgCharsetConvert or by Run, and the answer passes through the same ConvertResult.
void* CMepAdvSearchNimbrelCmd::DoSoapCall() {
    return Run<ns1__getQNNimbrelInfoListAdvance4Mep, ns1__getQNNimbrelInfoListAdvance4MepResponse>(
        [this](ns1__getQNNimbrelInfoListAdvance4Mep* rq, ns1__getQNNimbrelInfoListAdvance4MepResponse* rs) {
            return getQNNimbrelInfoListAdvance4Mep(rq, rs);
        });
}
