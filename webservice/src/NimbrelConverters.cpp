// Answers of the service turned into the module's records. Texts arrive as
// UTF-8 and leave in the ANSI code page; codes are kept as sent. Nil entries
// are skipped and a missing element gives an empty text or 0.
#include "NimbrelCommands.h"

#include "NimbrelUtil.h"

namespace {

const char kDefaultAuthor[] = "Quarn运维";

// StrUtf8ToAnsi rewrites its argument in place, so the text is copied into a string first. Null
// gives an empty string, which lets callers pass optional fields unchecked.
std::string Ansi(const char* utf8) {
    std::string text = utf8 ? utf8 : "";
    if (!text.empty())
        StrUtf8ToAnsi(text);
    return text;
}

// Null-tolerant like Ansi, but the bytes stay untouched; the coding fields go through here.
std::string AsSent(const char* text) { return text ? text : ""; }

int IntOr0(const int* value) { return value ? *value : 0; }

// A null source leaves the record as it was constructed. Nil URLs are skipped, so positions can
// shift: three entries with a nil second one give a list of two.
void FillFile(CompFileInfo& file, const ns1__qnFileSimpleInfo* in) {
    if (!in)
        return;
    file.alias = Ansi(in->alias);
    file.md5 = Ansi(in->md5);
    file.size = IntOr0(in->size);
    if (!in->downloadURLList)
        return;
    for (int i = 0; i < in->__sizedownloadURLList; ++i) {
        if (in->downloadURLList[i])
            file.downloadURLList.push_back(Ansi(in->downloadURLList[i]));
    }
}

// The fields both editions' component records share, in the record's order.
template <class Entry>
void FillCommon(CompInfo& comp, const Entry* in) {
    // FillRest relies on the enterprise name set here, so this has to run first on every record.
    comp.enterpriseName = Ansi(in->enterpriseName);
    comp.bigTypeName = Ansi(in->bigTypeName);
    comp.smallTypeName = Ansi(in->smallTypeName);
    comp.title = Ansi(in->title);
}

template <class Entry>
void FillRest(CompInfo& comp, const Entry* in) {
    comp.version = Ansi(in->version);
    comp.componentFileId = IntOr0(in->componentFileId);
    FillFile(comp.componentFileInfo, in->componentFileInfo);
    FillFile(comp.componentPictureInfo, in->componentPictureInfo);
    FillFile(comp.componentSummaryInfo, in->componentSummaryInfo);
    // Built last because it needs the enterprise name after conversion and the file id. A missing
    // id enters the key as 0.
    comp.compKey = MakeCompKey(comp.enterpriseName, comp.componentFileId);
}

// Only a missing author gets the default; an author sent as empty text stays empty. The default is
// returned as written in the source, without passing through Ansi.
std::string Author(const char* utf8) { return utf8 ? Ansi(utf8) : std::string(kDefaultAuthor); }

// Shared loop of both editions: fill is called once for each non-null entry and sets the fields of
// that edition's record. The result is allocated here and handed over to the caller.
template <class Entry, class Fill>
SEARCH_COMP_RES* ConvertList(const int* amount, int count, Entry* const* entries, Fill fill) {
    SEARCH_COMP_RES* result = new SEARCH_COMP_RES;
    // This is the amount the service reports, not the length of compList. An amount of 40 with 10
    // entries, one of them nil, gives total 40 and 9 records.
    result->total = IntOr0(amount);
    if (entries) {
        // A negative count cast to size_t would ask for an enormous reservation, so it becomes 0;
        // the loop below then does not run either.
        result->compList.reserve(count > 0 ? (size_t)count : 0);
        for (int i = 0; i < count; ++i) {
            if (!entries[i])
                continue;
            CompInfo comp;
            fill(comp, entries[i]);
            result->compList.push_back(std::move(comp));
        }
    }
    return result;
}

}  // namespace

// Null means there was no answer at all, while an answer without components gives an object with
// an empty list. Callers have to tell the two apart.
SEARCH_COMP_RES* CRbrSearchNimbrelCmd::ConvertResult(const ns1__qnNimbrelResult* answer) {
    if (!answer)
        return nullptr;
    return ConvertList(answer->amount, answer->__sizecomponentInfoList, answer->componentInfoList,
                       [](CompInfo& comp, const ns1__qnNimbrelInfo* in) {
                           FillCommon(comp, in);
                           comp.componentCoding = AsSent(in->componentCoding);
                           comp.author = Author(in->author);
                           FillRest(comp, in);
                       });
}

// Same null rule as the other edition. These entries supply company and product model, and
// componentCoding is not filled.
SEARCH_COMP_RES* CMepSearchNimbrelCmd::ConvertResult(const ns1__qnNimbrelQueryResult4Mep* answer) {
    if (!answer)
        return nullptr;
    return ConvertList(answer->amount, answer->__sizecomponentInfoV2List, answer->componentInfoV2List,
                       [](CompInfo& comp, const ns1__qnComponentInfo4Mep* in) {
                           FillCommon(comp, in);
                           comp.author = Author(in->author);
                           comp.company = Ansi(in->company);
                           comp.productModel = Ansi(in->productModel);
                           FillRest(comp, in);
                       });
}

// Works in two passes: the first builds the enterprises, the second hangs the type groups under
// them by id. The caller receives ownership of the vector, or null for a null answer.
std::vector<CorpInfo>* ConvertTypeData(const ns1__qnNimbrelTypeData* answer) {
    if (!answer)
        return nullptr;
    std::vector<CorpInfo>* corps = new std::vector<CorpInfo>;
    // Enterprises in the service's display order; an entry without an id
    // cannot be asked for and is left out.
    for (int i = 0; answer->QNEnterpriseInfoList && i < answer->__sizeQNEnterpriseInfoList; ++i) {
        const ns1__qnEnterpriseInfo* in = answer->QNEnterpriseInfoList[i];
        if (!in || !in->enterpriseId)
            continue;
        CorpInfo corp;
        corp.enterpriseId = *in->enterpriseId;
        corp.enterpriseName = Ansi(in->enterpriseName);
        corps->push_back(std::move(corp));
    }
    // Big types go to the first enterprise with the group's id; groups of
    // unknown enterprises are dropped.
    for (int g = 0; answer->QNCorpCompBigTypeInfoList && g < answer->__sizeQNCorpCompBigTypeInfoList; ++g) {
        const ns1__qnCorpCompBigTypeInfo* group = answer->QNCorpCompBigTypeInfoList[g];
        if (!group || !group->enterpriseId)
            continue;
        // A pointer into the vector holds here because no enterprise is added after the first
        // pass. With ids 7, 9, 7, a group for 7 goes to the first entry and the last one gets
        // nothing from it.
        CorpInfo* owner = nullptr;
        for (CorpInfo& corp : *corps) {
            if (corp.enterpriseId == *group->enterpriseId) {
                owner = &corp;
                break;
            }
        }
        if (!owner || !group->QNComponentBigTypeInfoList)
            continue;
        for (int b = 0; b < group->__sizeQNComponentBigTypeInfoList; ++b) {
            const ns1__qnComponentBigTypeInfo* big = group->QNComponentBigTypeInfoList[b];
            if (!big)
                continue;
            BigTypeInfo bigType;
            // A big type without its own info is still kept, with empty texts, so that its small
            // types are not lost. A small type without info is skipped below.
            if (big->bigTypeInfo) {
                bigType.typeName = Ansi(big->bigTypeInfo->typeName);
                bigType.typeCoding = AsSent(big->bigTypeInfo->typeCoding);
            }
            for (int s = 0; big->QNComponentSmallTypeInfoList && s < big->__sizeQNComponentSmallTypeInfoList; ++s) {
                const ns1__qnComponentSmallTypeInfo* small = big->QNComponentSmallTypeInfoList[s];
                if (!small || !small->smallTypeInfo)
                    continue;
                SmallTypeInfo smallType;
                smallType.amount = IntOr0(small->smallTypeInfo->amount);
                smallType.typeName = Ansi(small->smallTypeInfo->typeName);
                smallType.typeCoding = AsSent(small->smallTypeInfo->typeCoding);
                bigType.smallTypes.push_back(std::move(smallType));
            }
            owner->bigTypes.push_back(std::move(bigType));
        }
    }
    return corps;
}
