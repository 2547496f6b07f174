// The SOAP side of the sample service: the six operations of the
// generated skeleton over the catalogue. Each request gets a fresh
// skeleton context that reads the request bytes from a string and writes
// the whole HTTP answer into a string, so the connection code can delay,
// cut or replace it for the tests' scenarios.
#include "query.h"
#include "service.h"
#include "soapH.h"
#include "soapQNNimbrelWebServiceServiceSoapBindingService.h"
#include <sstream>

using Service = QNNimbrelWebServiceServiceSoapBindingService;

namespace sample {

namespace {

// What an operation needs besides its request; reached through soap::user.
struct CallContext {
    // Both pointers are borrowed from ServeSoap, which keeps their targets alive until the
    // skeleton context is deleted.
    ServiceState* state;
    SoapExchange* exchange;
    std::string path;
};

// Valid only while soap->user points to a CallContext; ServeSoap sets it before dispatch, and
// every helper below relies on that.
CallContext& Context(struct soap* soap) { return *static_cast<CallContext*>(soap->user); }

// The copy belongs to the soap context and goes away with it, so nobody frees it singly and no
// record may keep it beyond ServeSoap.
char* Text(struct soap* soap, const std::string& s) { return soap_strdup(soap, s.c_str()); }

// Optional numbers are pointers in the generated records, where null means absent; a 0 that should
// be sent therefore needs storage of its own.
int* Int(struct soap* soap, int v) {
    int* p = static_cast<int*>(soap_malloc(soap, sizeof(int)));
    *p = v;
    return p;
}

template <class T>
T** Array(struct soap* soap, size_t n) {
    // An empty list is a null pointer beside a size of 0. Otherwise the slots are uninitialised,
    // so the caller must fill all n of them before the answer is written.
    return n ? static_cast<T**>(soap_malloc(soap, n * sizeof(T*))) : nullptr;
}

// Keeps a missing element apart from an empty one. The filters treat both as not given, but the
// optional still carries the difference.
std::optional<std::string> Opt(const char* s) { return s ? std::optional<std::string>(s) : std::nullopt; }
std::optional<int> Opt(const int* v) { return v ? std::optional<int>(*v) : std::nullopt; }

// Request fields into the log: present elements only, empty ones as "".
class FieldLog {
public:
    // Holds only a reference, so the log line must outlive this object; here it is the one in the
    // exchange.
    explicit FieldLog(sampletext::LogLine& line) : m_line(line) {}
    void Add(const char* name, const char* value) {
        if (value) m_line.fields.emplace_back(name, value);
    }
    void Add(const char* name, const int* value) {
        if (value) m_line.fields.emplace_back(name, std::to_string(*value));
    }

private:
    sampletext::LogLine& m_line;
};

// Starts an operation: takes its scenario, logs its name, and sets the
// answer's encoding. A non-zero return is the fault to answer with.
int Begin(struct soap* soap, const char* op) {
    CallContext& ctx = Context(soap);
    // A non-empty op is also how ServeSoap later knows that an operation was reached.
    ctx.exchange->op = op;
    // Take uses up one request of a counted scenario, so this must run once per request; later
    // steps read the copy kept in the exchange.
    ctx.exchange->scenario = ctx.state->scenarios.Take(op);
    auto& fields = ctx.exchange->line.fields;
    fields.emplace_back("op", op);
    fields.emplace_back("path", ctx.path);
    fields.emplace_back("scenario", ctx.exchange->scenario.kind);
    const Scenario& sc = ctx.exchange->scenario;
    if (sc.kind == "gzip") soap->omode |= SOAP_ENC_ZLIB;
    // The SOAP_IO bits form one field holding the transfer mode, so the old mode is cleared before
    // the chunked one is set. Merely adding the bits could yield a different mode.
    if (sc.kind == "chunked") soap->omode = (soap->omode & ~SOAP_IO) | SOAP_IO_CHUNK;
    return SOAP_OK;
}

// The fault a scenario asks for, or SOAP_OK.
int ScenarioFault(struct soap* soap) {
    // Only these three kinds turn into SOAP faults here. The others return SOAP_OK and are handled
    // further on or left to the caller of ServeSoap, which finds the scenario in the exchange.
    const Scenario& sc = Context(soap).exchange->scenario;
    if (sc.kind == "session") return soap_receiver_fault(soap, SessionErrorText().c_str(), nullptr);
    if (sc.kind == "notfound") return soap_receiver_fault(soap, NotFoundText().c_str(), nullptr);
    if (sc.kind == "fault")
        return soap_receiver_fault(soap, sc.text.empty() ? SessionErrorText().c_str() : sc.text.c_str(), nullptr);
    return SOAP_OK;
}

ns1__qnFileSimpleInfo* FileInfo(struct soap* soap, const std::optional<FileRecord>& file) {
    // A component without this file leaves the record's pointer null.
    if (!file) return nullptr;
    const ServiceState& state = *Context(soap).state;
    auto* info = soap_new_ns1__qnFileSimpleInfo(soap);
    info->alias = Text(soap, file->alias);
    info->description = Text(soap, file->description);
    const std::string good = state.Url("/" + file->folder + "/" + sampletext::PercentEncode(file->fileName));
    // "twourls": a first address that answers 404, so clients must try the next.
    const bool two = Context(soap).exchange->scenario.kind == "twourls";
    // The size must equal the number of slots filled below: normally one address at index 0, with
    // "twourls" the missing one at 0 and the real one at 1.
    info->__sizedownloadURLList = two ? 2 : 1;
    info->downloadURLList = Array<char>(soap, info->__sizedownloadURLList);
    if (two) info->downloadURLList[0] = Text(soap, state.Url("/" + file->folder + "/missing/" + file->fileName));
    info->downloadURLList[two ? 1 : 0] = Text(soap, good);
    info->fileName = Text(soap, file->fileName);
    info->md5 = Text(soap, file->md5);
    info->size = Int(soap, file->size);
    return info;
}

// The context's allocator for each record type a template below makes.
ns1__qnNimbrelInfo* New(struct soap* s, ns1__qnNimbrelInfo*) { return soap_new_ns1__qnNimbrelInfo(s); }
// The second parameter is never read; its type alone selects the overload, which lets a template
// create a record without knowing the name of its generated function.
ns1__qnComponentInfo4Mep* New(struct soap* s, ns1__qnComponentInfo4Mep*) { return soap_new_ns1__qnComponentInfo4Mep(s); }
ns1__qnNimbrelResult* New(struct soap* s, ns1__qnNimbrelResult*) { return soap_new_ns1__qnNimbrelResult(s); }
ns1__qnNimbrelQueryResult4Mep* New(struct soap* s, ns1__qnNimbrelQueryResult4Mep*) {
    return soap_new_ns1__qnNimbrelQueryResult4Mep(s);
}

// Fills the fields both component records share.
template <class Record>
Record* CommonRecord(struct soap* soap, const Component& c, int fileId, const std::string& title) {
    // The null pointer only carries the type to New. A further record type needs its own New
    // overload and the same field names as used here.
    Record* r = New(soap, (Record*)nullptr);
    if (c.author) r->author = Text(soap, *c.author);
    r->bigTypeName = Text(soap, c.bigTypeName);
    // Id and title come from the caller instead of from the component, because "rows2000" sends
    // the same component many times under different ids and titles.
    r->componentFileId = Int(soap, fileId);
    r->componentFileInfo = FileInfo(soap, c.file);
    r->componentPictureInfo = FileInfo(soap, c.picture);
    r->componentSummaryInfo = FileInfo(soap, c.summary);
    r->enterpriseName = Text(soap, c.enterpriseName);
    r->smallTypeName = Text(soap, c.smallTypeName);
    r->title = Text(soap, title);
    r->version = Text(soap, c.version);
    return r;
}

// Passed as makeRow to ListAnswerInto, so it must keep the same parameters as MepRecord.
ns1__qnNimbrelInfo* RebarRecord(struct soap* soap, const Component& c, int fileId, const std::string& title) {
    auto* r = CommonRecord<ns1__qnNimbrelInfo>(soap, c, fileId, title);
    r->componentCoding = Text(soap, c.coding);
    return r;
}

// The installation record carries company and product model where the rebar one carries the
// component coding.
ns1__qnComponentInfo4Mep* MepRecord(struct soap* soap, const Component& c, int fileId, const std::string& title) {
    auto* r = CommonRecord<ns1__qnComponentInfo4Mep>(soap, c, fileId, title);
    r->company = Text(soap, c.company);
    r->productModel = Text(soap, c.productModel);
    return r;
}

// "arg1" (page and sort) and "arg2" (enterprise id), shared by all list queries.
void PageAndEnterprise(FieldLog& log, ListQuery& q, const ns1__qnBasicQueryParam* p, const int* enterpriseId) {
    // Without arg1 the page and sort fields stay empty, and RunListQuery falls back to page 1, 20
    // rows and catalogue order.
    if (p) {
        log.Add("arg1.page", p->page);
        log.Add("arg1.pageSize", p->pageSize);
        log.Add("arg1.sortField", p->sortField);
        log.Add("arg1.sortType", p->sortType);
        q.page = Opt(p->page);
        q.pageSize = Opt(p->pageSize);
        q.sortField = Opt(p->sortField);
        q.sortType = Opt(p->sortType);
    }
    // Outside the check above, because the enterprise id is a separate argument and counts even
    // when arg1 is missing.
    log.Add("arg2", enterpriseId);
    q.enterpriseId = Opt(enterpriseId);
}

ListQuery RebarQuery(struct soap* soap, const ns1__qnComponentQueryParam* f, const ns1__qnBasicQueryParam* b,
                     const int* enterpriseId) {
    FieldLog log(Context(soap).exchange->line);
    ListQuery q;
    // The edition follows from the operation called, never from a request field, so a rebar query
    // cannot return installation components.
    q.edition = kEditionRebar;
    if (f) {
        log.Add("arg0.bigTypeName", f->bigTypeName);
        // Logged only; the product id takes no part in the filter.
        log.Add("arg0.productId", f->productId);
        log.Add("arg0.smallTypeName", f->smallTypeName);
        log.Add("arg0.title", f->title);
        q.bigTypeName = Opt(f->bigTypeName);
        q.smallTypeName = Opt(f->smallTypeName);
        q.title = Opt(f->title);
    }
    PageAndEnterprise(log, q, b, enterpriseId);
    return q;
}

ListQuery MepQuery(struct soap* soap, const ns1__qnComponentQueryParam4Mep* f, const ns1__qnBasicQueryParam* b,
                   const int* enterpriseId) {
    FieldLog log(Context(soap).exchange->line);
    ListQuery q;
    // Matches looks at company, major and product model only for this edition, so setting it is
    // what makes those three filters work.
    q.edition = kEditionInstallation;
    if (f) {
        log.Add("arg0.bigTypeName", f->bigTypeName);
        log.Add("arg0.company", f->company);
        log.Add("arg0.majorName", f->majorName);
        log.Add("arg0.productModel", f->productModel);
        log.Add("arg0.smallTypeName", f->smallTypeName);
        log.Add("arg0.title", f->title);
        q.bigTypeName = Opt(f->bigTypeName);
        q.company = Opt(f->company);
        q.majorName = Opt(f->majorName);
        q.productModel = Opt(f->productModel);
        q.smallTypeName = Opt(f->smallTypeName);
        q.title = Opt(f->title);
    }
    PageAndEnterprise(log, q, b, enterpriseId);
    return q;
}

const int kBigPageRows = 2000;

// Runs a list query into a result record of either edition. `makeRow`
// builds one entry; `Result` is qnNimbrelResult or qnNimbrelQueryResult4Mep.
template <class Result, class Row, class MakeRow>
int ListAnswerInto(struct soap* soap, const ListQuery& q, Result*& out, int Result::*sizeField, Row** Result::*listField,
                   MakeRow makeRow) {
    // Comes before any result is created or query run, so a requested fault wins over whatever the
    // catalogue would answer.
    int fault = ScenarioFault(soap);
    if (fault) return fault;
    const ServiceState& state = *Context(soap).state;
    const std::string& kind = Context(soap).exchange->scenario.kind;
    Result* result = New(soap, (Result*)nullptr);
    // Set before the branches below so that "emptylist" can return at once: the result is there,
    // with amount 0 and no list.
    out = result;
    if (kind == "emptylist") {
        result->amount = Int(soap, 0);
        return SOAP_OK;
    }
    if (kind == "rows2000") {
        // Catalogue rows repeated under fresh ids, so every key is distinct.
        std::vector<const Component*> base;
        for (const Component& c : state.catalogue.Components())
            if (c.edition == q.edition) base.push_back(&c);
        // Amount and list size are both 2000 here: filters, sorting and the requested page are
        // ignored, only the edition counts.
        result->amount = Int(soap, kBigPageRows);
        result->*sizeField = kBigPageRows;
        result->*listField = Array<Row>(soap, kBigPageRows);
        for (int i = 0; i < kBigPageRows; ++i) {
            const Component& c = *base[i % base.size()];
            (result->*listField)[i] = makeRow(soap, c, 100000 + i, c.title + " #" + std::to_string(i + 1));
        }
        return SOAP_OK;
    }
    ListAnswer answer;
    // The query's outcome decides the kind of SOAP fault: no match is reported as a receiver
    // fault, an unknown sort field as a sender fault, since there the request itself is wrong.
    switch (RunListQuery(state.catalogue, q, answer)) {
    case QueryOutcome::NotFound:
        return soap_receiver_fault(soap, NotFoundText().c_str(), nullptr);
    case QueryOutcome::BadSortField:
        return soap_sender_fault(soap, BadSortFieldText(q.sortField.value_or(std::string())).c_str(), nullptr);
    case QueryOutcome::Ok:
        break;
    }
    // The amount counts matches over all pages, the list size only this page. With 45 matches,
    // page 3 of 20 sends amount 45 and 5 rows; page 4 sends amount 45 and no list.
    result->amount = Int(soap, answer.amount);
    result->*sizeField = (int)answer.rows.size();
    result->*listField = Array<Row>(soap, answer.rows.size());
    for (size_t i = 0; i < answer.rows.size(); ++i)
        (result->*listField)[i] = makeRow(soap, *answer.rows[i], answer.rows[i]->fileId, answer.rows[i]->title);
    return SOAP_OK;
}

// The two member pointers tell the template where this result type keeps its list and its size,
// since the names differ between the editions. They must belong together.
int RebarList(struct soap* soap, const ListQuery& q, ns1__qnNimbrelResult*& out) {
    return ListAnswerInto(soap, q, out, &ns1__qnNimbrelResult::__sizecomponentInfoList,
                          &ns1__qnNimbrelResult::componentInfoList, RebarRecord);
}

int MepList(struct soap* soap, const ListQuery& q, ns1__qnNimbrelQueryResult4Mep*& out) {
    return ListAnswerInto(soap, q, out, &ns1__qnNimbrelQueryResult4Mep::__sizecomponentInfoV2List,
                          &ns1__qnNimbrelQueryResult4Mep::componentInfoV2List, MepRecord);
}

// Used for big and small types alike; the amount is sent even when it is 0.
ns1__qnComponentTypeInfo* TypeNode(struct soap* soap, const std::string& name, const std::string& code, int amount) {
    auto* node = soap_new_ns1__qnComponentTypeInfo(soap);
    node->amount = Int(soap, amount);
    node->typeCoding = Text(soap, code);
    node->typeName = Text(soap, name);
    return node;
}

int TypeDataInto(struct soap* soap, const std::string& edition, const std::optional<std::string>& major,
                 ns1__qnNimbrelTypeData*& out) {
    int fault = ScenarioFault(soap);
    if (fault) return fault;
    out = soap_new_ns1__qnNimbrelTypeData(soap);
    // The type data object already exists at this point, so the client gets an answer without
    // enterprises or groups instead of a missing one.
    if (Context(soap).exchange->scenario.kind == "emptytree") return SOAP_OK;
    TypeTree tree = BuildTypeTree(Context(soap).state->catalogue, edition, major);
    // For each list in this function the size field and the array come from the same vector, and
    // the loop fills every slot; changing one without the others would make the serializer read
    // wrong entries.
    out->__sizeQNEnterpriseInfoList = (int)tree.enterprises.size();
    out->QNEnterpriseInfoList = Array<ns1__qnEnterpriseInfo>(soap, tree.enterprises.size());
    for (size_t i = 0; i < tree.enterprises.size(); ++i) {
        auto* e = soap_new_ns1__qnEnterpriseInfo(soap);
        e->enterpriseId = Int(soap, tree.enterprises[i]->id);
        e->enterpriseName = Text(soap, tree.enterprises[i]->name);
        out->QNEnterpriseInfoList[i] = e;
    }
    // May be shorter than the enterprise list, because enterprises without big types have no
    // group. The two are matched by enterprise id, not by position.
    out->__sizeQNCorpCompBigTypeInfoList = (int)tree.groups.size();
    out->QNCorpCompBigTypeInfoList = Array<ns1__qnCorpCompBigTypeInfo>(soap, tree.groups.size());
    for (size_t g = 0; g < tree.groups.size(); ++g) {
        const TreeGroup& group = tree.groups[g];
        auto* corp = soap_new_ns1__qnCorpCompBigTypeInfo(soap);
        corp->enterpriseId = Int(soap, group.enterprise->id);
        corp->__sizeQNComponentBigTypeInfoList = (int)group.bigTypes.size();
        corp->QNComponentBigTypeInfoList = Array<ns1__qnComponentBigTypeInfo>(soap, group.bigTypes.size());
        for (size_t b = 0; b < group.bigTypes.size(); ++b) {
            const TreeBigType& big = group.bigTypes[b];
            auto* bt = soap_new_ns1__qnComponentBigTypeInfo(soap);
            // The big type's amount is the sum BuildTypeTree made from its small types: leaves of
            // 3 and 4 give 7.
            bt->bigTypeInfo = TypeNode(soap, big.type->name, big.type->code, big.amount);
            bt->__sizeQNComponentSmallTypeInfoList = (int)big.smallTypes.size();
            bt->QNComponentSmallTypeInfoList = Array<ns1__qnComponentSmallTypeInfo>(soap, big.smallTypes.size());
            for (size_t s = 0; s < big.smallTypes.size(); ++s) {
                auto* st = soap_new_ns1__qnComponentSmallTypeInfo(soap);
                const TreeSmallType& small = big.smallTypes[s];
                st->smallTypeInfo = TypeNode(soap, small.type->name, small.type->code, small.amount);
                bt->QNComponentSmallTypeInfoList[s] = st;
            }
            corp->QNComponentBigTypeInfoList[b] = bt;
        }
        out->QNCorpCompBigTypeInfoList[g] = corp;
    }
    return SOAP_OK;
}

}

void ServeSoap(ServiceState& state, const HttpRequest& request, SoapExchange& exchange) {
    // Lives on this stack frame, which is enough because the skeleton context that points to it is
    // deleted before the function returns.
    CallContext ctx{&state, &exchange, request.path};
    // UTF-8 texts pass unchanged both ways; the catalogue is UTF-8.
    auto* svc = new Service(SOAP_C_UTFSTRING);
    // The raw bytes, headers included, because the runtime parses the HTTP request itself.
    std::istringstream in(request.raw);
    std::ostringstream out;
    svc->is = &in;
    svc->os = &out;
    svc->user = &ctx;
    // One request per connection: serve() would read on after keep-alive.
    if (soap_begin_serve(svc) == SOAP_OK) {
        // An operation that returns a fault has not written it yet; this sends it into the same
        // output string. Codes from SOAP_STOP up are not faults to send.
        if (svc->dispatch() && svc->error && svc->error < SOAP_STOP) soap_send_fault(svc);
    }
    exchange.soapError = svc->error;
    // Begin never ran, so neither path nor operation has been logged; path and error code at least
    // show what arrived.
    if (exchange.op.empty()) {
        exchange.line.fields.emplace_back("path", request.path);
        exchange.line.fields.emplace_back("error", std::to_string(svc->error));
    }
    // Copied out while the context still exists. After that, destroy releases the records and
    // strings the helpers allocated, and delete ends the context itself.
    exchange.response = out.str();
    svc->destroy();
    delete svc;
}

}

using namespace sample;

// Begin has to come first in each operation, since the steps after it read the scenario and append
// to the log line it started. Missing arguments are passed on as null and mean no filter.
int Service::getQNNimbrelInfoList(ns1__getQNNimbrelInfoList* req, ns1__getQNNimbrelInfoListResponse* resp) {
    Begin(this, "getQNNimbrelInfoList");
    ListQuery q = RebarQuery(this, req ? req->arg0 : nullptr, req ? req->arg1 : nullptr, req ? req->arg2 : nullptr);
    return RebarList(this, q, resp->return_);
}

// Filters and answers exactly like getQNNimbrelInfoList; only the operation name differs, which
// matters for the log and for choosing the scenario.
int Service::getQNNimbrelInfoList4Advanced(ns1__getQNNimbrelInfoList4Advanced* req,
                                           ns1__getQNNimbrelInfoList4AdvancedResponse* resp) {
    Begin(this, "getQNNimbrelInfoList4Advanced");
    ListQuery q = RebarQuery(this, req ? req->arg0 : nullptr, req ? req->arg1 : nullptr, req ? req->arg2 : nullptr);
    return RebarList(this, q, resp->return_);
}

int Service::getQNNimbrelInfoList4Mep(ns1__getQNNimbrelInfoList4Mep* req, ns1__getQNNimbrelInfoList4MepResponse* resp) {
    Begin(this, "getQNNimbrelInfoList4Mep");
    ListQuery q = MepQuery(this, req ? req->arg0 : nullptr, req ? req->arg1 : nullptr, req ? req->arg2 : nullptr);
    return MepList(this, q, resp->return_);
}

// The same query and result as getQNNimbrelInfoList4Mep, again under its own name for scenarios
// and log.
int Service::getQNNimbrelInfoListAdvance4Mep(ns1__getQNNimbrelInfoListAdvance4Mep* req,
                                             ns1__getQNNimbrelInfoListAdvance4MepResponse* resp) {
    Begin(this, "getQNNimbrelInfoListAdvance4Mep");
    ListQuery q = MepQuery(this, req ? req->arg0 : nullptr, req ? req->arg1 : nullptr, req ? req->arg2 : nullptr);
    return MepList(this, q, resp->return_);
}

int Service::getQNNimbrelTypeData(ns1__getQNNimbrelTypeData*, ns1__getQNNimbrelTypeDataResponse* resp) {
    Begin(this, "getQNNimbrelTypeData");
    // The rebar tree has no major filter, so the request is not read at all.
    return TypeDataInto(this, kEditionRebar, std::nullopt, resp->return_);
}

int Service::getQNNimbrelTypeData4Mep(ns1__getQNNimbrelTypeData4Mep* req, ns1__getQNNimbrelTypeData4MepResponse* resp) {
    Begin(this, "getQNNimbrelTypeData4Mep");
    FieldLog(Context(this).exchange->line).Add("arg0", req ? req->arg0 : nullptr);
    // The single argument is the major name. Absent or empty, it leaves the counts unfiltered;
    // otherwise they cover that major plus components that name none.
    return TypeDataInto(this, kEditionInstallation, req ? Opt(req->arg0) : std::nullopt, resp->return_);
}
