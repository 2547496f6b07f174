// Answers of the service turned into the module's records. Texts arrive as
// UTF-8 and leave in the ANSI code page; codes are kept as sent. Nil entries
// are skipped and a missing element gives an empty text or 0.
//
// A reference (href) lets a few bytes of an answer stand for a whole text or
// record again and again, so what a conversion builds is charged against a
// budget taken from the answer's size before it is built; past it the whole
// conversion fails and nothing is handed on. Everything is owned until the
// result is handed over, so an exception at any point frees what was built.
#include "NimbrelCommands.h"

#include <string.h>

#include <memory>
#include <unordered_map>

#include "NimbrelUtil.h"

namespace {

const char kDefaultAuthor[] = "Quarn运维";

class Budget {
public:
    explicit Budget(size_t bytes) : m_left(bytes) {}
    void Charge(size_t bytes) {
        if (bytes > m_left)
            throw ConversionBoundError();
        m_left -= bytes;
    }
    // A text kept in a field of a record already charged: only what does
    // not fit the string's own buffer.
    void ChargeText(size_t length) {
        if (length >= sizeof(std::string) / 2)
            Charge(length + 1);
    }
    template <class T>
    void ChargeArray(int count) {
        if (count > 0)
            Charge((size_t)count * sizeof(T));
    }

private:
    size_t m_left;
};

std::string Ansi(const char* utf8, Budget& budget) {
    if (!utf8 || !*utf8)
        return std::string();
    // The ANSI text is never longer than its UTF-8 bytes.
    budget.ChargeText(strlen(utf8));
    std::string text = utf8;
    StrUtf8ToAnsi(text);
    return text;
}

std::string AsSent(const char* text, Budget& budget) {
    if (!text)
        return std::string();
    budget.ChargeText(strlen(text));
    return text;
}

int IntOr0(const int* value) { return value ? *value : 0; }

void FillFile(CompFileInfo& file, const ns1__qnFileSimpleInfo* in, Budget& budget) {
    if (!in)
        return;
    file.alias = Ansi(in->alias, budget);
    file.md5 = Ansi(in->md5, budget);
    file.size = IntOr0(in->size);
    if (!in->downloadURLList || in->__sizedownloadURLList <= 0)
        return;
    budget.ChargeArray<std::string>(in->__sizedownloadURLList);
    file.downloadURLList.reserve((size_t)in->__sizedownloadURLList);
    for (int i = 0; i < in->__sizedownloadURLList; ++i) {
        if (in->downloadURLList[i])
            file.downloadURLList.push_back(Ansi(in->downloadURLList[i], budget));
    }
}

// The fields both editions' component records share, in the record's order.
template <class Entry>
void FillCommon(CompInfo& comp, const Entry* in, Budget& budget) {
    comp.enterpriseName = Ansi(in->enterpriseName, budget);
    comp.bigTypeName = Ansi(in->bigTypeName, budget);
    comp.smallTypeName = Ansi(in->smallTypeName, budget);
    comp.title = Ansi(in->title, budget);
}

template <class Entry>
void FillRest(CompInfo& comp, const Entry* in, Budget& budget) {
    comp.version = Ansi(in->version, budget);
    comp.componentFileId = IntOr0(in->componentFileId);
    FillFile(comp.componentFileInfo, in->componentFileInfo, budget);
    FillFile(comp.componentPictureInfo, in->componentPictureInfo, budget);
    FillFile(comp.componentSummaryInfo, in->componentSummaryInfo, budget);
    budget.ChargeText(comp.enterpriseName.size() + 12);
    comp.compKey = MakeCompKey(comp.enterpriseName, comp.componentFileId);
}

std::string Author(const char* utf8, Budget& budget) {
    return utf8 ? Ansi(utf8, budget) : std::string(kDefaultAuthor);
}

template <class Entry, class Fill>
SEARCH_COMP_RES* ConvertList(const int* amount, int count, Entry* const* entries, Budget budget, Fill fill) {
    budget.Charge(sizeof(SEARCH_COMP_RES));
    std::unique_ptr<SEARCH_COMP_RES> result(new SEARCH_COMP_RES);
    result->total = IntOr0(amount);
    if (entries && count > 0) {
        budget.ChargeArray<CompInfo>(count);
        result->compList.reserve((size_t)count);
        for (int i = 0; i < count; ++i) {
            if (!entries[i])
                continue;
            CompInfo comp;
            fill(comp, entries[i], budget);
            result->compList.push_back(std::move(comp));
        }
    }
    return result.release();
}

// The bound for an answer read into a context; a record built by hand
// belongs to no context and has no answer to be measured against.
size_t BudgetOf(const struct soap* context) {
    return context ? ConversionBudget((size_t)context->count) : (size_t)-1;
}

}  // namespace

size_t ConversionBudget(size_t answerBytes) {
    const size_t kFactor = 8, kAllowance = 4u << 20;
    if (answerBytes > ((size_t)-1 - kAllowance) / kFactor)
        return (size_t)-1;
    return answerBytes * kFactor + kAllowance;
}

SEARCH_COMP_RES* CRbrSearchNimbrelCmd::ConvertResult(const ns1__qnNimbrelResult* answer) {
    return answer ? ConvertResult(answer, BudgetOf(answer->soap)) : nullptr;
}

SEARCH_COMP_RES* CRbrSearchNimbrelCmd::ConvertResult(const ns1__qnNimbrelResult* answer, size_t budget) {
    if (!answer)
        return nullptr;
    return ConvertList(answer->amount, answer->__sizecomponentInfoList, answer->componentInfoList, Budget(budget),
                       [](CompInfo& comp, const ns1__qnNimbrelInfo* in, Budget& budget) {
                           FillCommon(comp, in, budget);
                           comp.componentCoding = AsSent(in->componentCoding, budget);
                           comp.author = Author(in->author, budget);
                           FillRest(comp, in, budget);
                       });
}

SEARCH_COMP_RES* CMepSearchNimbrelCmd::ConvertResult(const ns1__qnNimbrelQueryResult4Mep* answer) {
    return answer ? ConvertResult(answer, BudgetOf(answer->soap)) : nullptr;
}

SEARCH_COMP_RES* CMepSearchNimbrelCmd::ConvertResult(const ns1__qnNimbrelQueryResult4Mep* answer, size_t budget) {
    if (!answer)
        return nullptr;
    return ConvertList(answer->amount, answer->__sizecomponentInfoV2List, answer->componentInfoV2List,
                       Budget(budget), [](CompInfo& comp, const ns1__qnComponentInfo4Mep* in, Budget& budget) {
                           FillCommon(comp, in, budget);
                           comp.author = Author(in->author, budget);
                           comp.company = Ansi(in->company, budget);
                           comp.productModel = Ansi(in->productModel, budget);
                           FillRest(comp, in, budget);
                       });
}

std::vector<CorpInfo>* ConvertTypeData(const ns1__qnNimbrelTypeData* answer) {
    return answer ? ConvertTypeData(answer, BudgetOf(answer->soap)) : nullptr;
}

std::vector<CorpInfo>* ConvertTypeData(const ns1__qnNimbrelTypeData* answer, size_t bytes) {
    if (!answer)
        return nullptr;
    Budget budget(bytes);
    budget.Charge(sizeof(std::vector<CorpInfo>));
    std::unique_ptr<std::vector<CorpInfo>> corps(new std::vector<CorpInfo>);
    // Where the first enterprise of each id stands in the list.
    std::unordered_map<int, size_t> firstWithId;
    // Enterprises in the service's display order; an entry without an id
    // cannot be asked for and is left out.
    if (answer->QNEnterpriseInfoList && answer->__sizeQNEnterpriseInfoList > 0) {
        budget.ChargeArray<CorpInfo>(answer->__sizeQNEnterpriseInfoList);
        budget.ChargeArray<std::pair<int, size_t>>(answer->__sizeQNEnterpriseInfoList * 2);
        corps->reserve((size_t)answer->__sizeQNEnterpriseInfoList);
        firstWithId.reserve((size_t)answer->__sizeQNEnterpriseInfoList);
    }
    for (int i = 0; answer->QNEnterpriseInfoList && i < answer->__sizeQNEnterpriseInfoList; ++i) {
        const ns1__qnEnterpriseInfo* in = answer->QNEnterpriseInfoList[i];
        if (!in || !in->enterpriseId)
            continue;
        CorpInfo corp;
        corp.enterpriseId = *in->enterpriseId;
        corp.enterpriseName = Ansi(in->enterpriseName, budget);
        corps->push_back(std::move(corp));
        firstWithId.emplace(corps->back().enterpriseId, corps->size() - 1);
    }
    // Big types go to the first enterprise with the group's id; groups of
    // unknown enterprises are dropped.
    for (int g = 0; answer->QNCorpCompBigTypeInfoList && g < answer->__sizeQNCorpCompBigTypeInfoList; ++g) {
        const ns1__qnCorpCompBigTypeInfo* group = answer->QNCorpCompBigTypeInfoList[g];
        if (!group || !group->enterpriseId || !group->QNComponentBigTypeInfoList)
            continue;
        auto found = firstWithId.find(*group->enterpriseId);
        if (found == firstWithId.end())
            continue;
        CorpInfo& owner = (*corps)[found->second];
        for (int b = 0; b < group->__sizeQNComponentBigTypeInfoList; ++b) {
            const ns1__qnComponentBigTypeInfo* big = group->QNComponentBigTypeInfoList[b];
            if (!big)
                continue;
            // The list grows by doubling: charge what it may hold.
            budget.Charge(2 * sizeof(BigTypeInfo));
            BigTypeInfo bigType;
            if (big->bigTypeInfo) {
                bigType.typeName = Ansi(big->bigTypeInfo->typeName, budget);
                bigType.typeCoding = AsSent(big->bigTypeInfo->typeCoding, budget);
            }
            if (big->QNComponentSmallTypeInfoList && big->__sizeQNComponentSmallTypeInfoList > 0) {
                budget.ChargeArray<SmallTypeInfo>(big->__sizeQNComponentSmallTypeInfoList);
                bigType.smallTypes.reserve((size_t)big->__sizeQNComponentSmallTypeInfoList);
            }
            for (int s = 0; big->QNComponentSmallTypeInfoList && s < big->__sizeQNComponentSmallTypeInfoList; ++s) {
                const ns1__qnComponentSmallTypeInfo* small = big->QNComponentSmallTypeInfoList[s];
                if (!small || !small->smallTypeInfo)
                    continue;
                SmallTypeInfo smallType;
                smallType.amount = IntOr0(small->smallTypeInfo->amount);
                smallType.typeName = Ansi(small->smallTypeInfo->typeName, budget);
                smallType.typeCoding = AsSent(small->smallTypeInfo->typeCoding, budget);
                bigType.smallTypes.push_back(std::move(smallType));
            }
            owner.bigTypes.push_back(std::move(bigType));
        }
    }
    return corps.release();
}
