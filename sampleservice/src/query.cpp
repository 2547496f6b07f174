/*
 * Filters, sorts and pages the catalogue's components for list requests, and counts them per
 * category for the type tree. RunListQuery checks the sort field before it scans anything,
 * collects every match, sorts all matches and only then cuts out the page, so amount and order
 * cover the whole result. BuildTypeTree walks enterprises, big types and small types and counts
 * components for each leaf. Both answers hold pointers into the catalogue rather than copies, so
 * the catalogue must outlive them unchanged.
 */
#include "query.h"
#include <algorithm>

namespace sample {

// The u8 literals here convert to std::string only up to C++17; from C++20 they are char8_t unless
// that type is switched off.
std::string NotFoundText() {
    return u8"QNInfoTip::1005&&Common?&&NotFound&&没有找到符合条件的构件！";
}

std::string BadSortFieldText(const std::string& field) {
    return u8"QNInfoTip::1006&&Common?&&InvalidParam&&不支持的排序字段：" + field;
}

std::string SessionErrorText() {
    return u8"QNInfoTip::1002&&Common?&&SessionError&&会话已失效，请重新登录！";
}

namespace {

// Works on single bytes and ignores the locale: 'Q' becomes 'q', while bytes of multi-byte
// characters lie outside A to Z and pass unchanged.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

// UTF-8 substring search; folding only ASCII letters never breaks a
// multi-byte sequence.
bool Contains(const std::string& text, const std::string& part) {
    if (part.empty()) return true;
    auto it = std::search(text.begin(), text.end(), part.begin(), part.end(),
                          [](char a, char b) { return Fold(a) == Fold(b); });
    return it != text.end();
}

// An element sent empty counts the same as one not sent, so neither narrows the result.
bool Given(const std::optional<std::string>& v) { return v && !v->empty(); }

bool Matches(const Component& c, const ListQuery& q) {
    if (c.edition != q.edition) return false;
    if (q.enterpriseId && *q.enterpriseId > 0 && c.enterpriseId != *q.enterpriseId) return false;
    if (Given(q.bigTypeName) && c.bigTypeName != *q.bigTypeName) return false;
    if (Given(q.smallTypeName) && c.smallTypeName != *q.smallTypeName) return false;
    if (Given(q.title) && !Contains(c.title, *q.title)) return false;
    if (q.edition == kEditionInstallation) {
        // A component without a major passes whatever major was asked for.
        if (Given(q.majorName) && !c.major.empty() && c.major != *q.majorName) return false;
        if (Given(q.company) && !Contains(c.company, *q.company)) return false;
        if (Given(q.productModel) && !Contains(c.productModel, *q.productModel)) return false;
    }
    return true;
}

struct SortKey {
    const char* name;
    std::string (*text)(const Component&);
};

const SortKey kSortKeys[] = {
    {"bigTypeName", [](const Component& c) { return c.bigTypeName; }},
    {"smallTypeName", [](const Component& c) { return c.smallTypeName; }},
    {"title", [](const Component& c) { return c.title; }},
    {"componentCoding", [](const Component& c) { return c.coding; }},
    {"company", [](const Component& c) { return c.company; }},
    {"productModel", [](const Component& c) { return c.productModel; }},
    {"author", [](const Component& c) { return c.author.value_or(std::string()); }},
    {"version", [](const Component& c) { return c.version; }},
    {"enterpriseName", [](const Component& c) { return c.enterpriseName; }},
};

}

bool IsSortField(const std::string& field) {
    // The file id is compared as a number, so it has no entry in kSortKeys; as text, 10 would come
    // before 9.
    if (field == "componentFileId") return true;
    for (const SortKey& k : kSortKeys)
        if (field == k.name) return true;
    return false;
}

QueryOutcome RunListQuery(const Catalogue& catalogue, const ListQuery& q, ListAnswer& answer) {
    answer = ListAnswer();
    std::string field = q.sortField.value_or(std::string());
    if (!field.empty() && !IsSortField(field)) return QueryOutcome::BadSortField;

    std::vector<const Component*> hits;
    for (const Component& c : catalogue.Components())
        if (Matches(c, q)) hits.push_back(&c);
    if (hits.empty()) return QueryOutcome::NotFound;

    std::string type = q.sortType.value_or(std::string());
    std::transform(type.begin(), type.end(), type.begin(), Fold);
    // "DESC" and "Desc" work too; any other value, or none, sorts ascending.
    const bool descending = type == "desc";
    if (field == "componentFileId") {
        std::stable_sort(hits.begin(), hits.end(), [descending](const Component* a, const Component* b) {
            return descending ? a->fileId > b->fileId : a->fileId < b->fileId;
        });
    } else if (!field.empty()) {
        // Byte order of UTF-8 is code point order; ties keep the catalogue's order.
        for (const SortKey& k : kSortKeys) {
            if (field != k.name) continue;
            std::stable_sort(hits.begin(), hits.end(), [&k, descending](const Component* a, const Component* b) {
                // Both directions use a strict comparison, as std::stable_sort requires; swapping
                // in >= for descending would break that and the order of ties.
                return descending ? k.text(*a) > k.text(*b) : k.text(*a) < k.text(*b);
            });
        }
    }

    int page = q.page && *q.page > 0 ? *q.page : 1;
    int size = q.pageSize && *q.pageSize > 0 ? *q.pageSize : 20;
    answer.amount = (int)hits.size();
    // Widened before multiplying, since a large page times a large size overflows int. With 45
    // hits, page 3 of size 20 starts at 40 and gives rows 40 to 44.
    long long first = (long long)(page - 1) * size;
    for (long long i = first; i < (long long)hits.size() && i < first + size; ++i)
        answer.rows.push_back(hits[(size_t)i]);
    return QueryOutcome::Ok;
}

TypeTree BuildTypeTree(const Catalogue& catalogue, const std::string& edition,
                       const std::optional<std::string>& majorName) {
    TypeTree tree;
    for (const Enterprise& e : catalogue.Enterprises()) {
        if (!e.HasEdition(edition)) continue;
        // Listed before the check for big types, so an enterprise without any appears here but
        // gets no group.
        tree.enterprises.push_back(&e);
        const std::vector<BigType>& bigs = catalogue.TypesOf(edition, e.id);
        if (bigs.empty()) continue;
        TreeGroup group{&e, {}};
        for (const BigType& big : bigs) {
            TreeBigType tb{&big, 0, {}};
            for (const SmallType& small : big.smallTypes) {
                int amount = 0;
                for (const Component& c : catalogue.Components()) {
                    if (c.edition != edition || c.enterpriseId != e.id || c.bigTypeName != big.name ||
                        c.smallTypeName != small.name)
                        continue;
                    if (edition == kEditionInstallation && Given(majorName) && !c.major.empty() &&
                        c.major != *majorName)
                        continue;
                    ++amount;
                }
                // Small types with a count of 0 stay in the tree.
                tb.smallTypes.push_back(TreeSmallType{&small, amount});
                tb.amount += amount;
            }
            group.bigTypes.push_back(tb);
        }
        tree.groups.push_back(group);
    }
    return tree;
}

}
