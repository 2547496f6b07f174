// Answers the service's queries over the catalogue: the category tree of
// an edition and one page of a filtered, sorted component list. Texts are
// UTF-8 as on the wire; an absent request field is an empty optional.
#pragma once
#include "catalogue.h"
#include <optional>
#include <string>
#include <vector>

namespace sample {

struct ListQuery {
    std::string edition;
    std::optional<std::string> bigTypeName, smallTypeName, title;
    std::optional<std::string> majorName, company, productModel;  // installation edition
    std::optional<int> page, pageSize;
    std::optional<std::string> sortField, sortType;
    std::optional<int> enterpriseId;
};

struct ListAnswer {
    int amount = 0;                       // matches over all pages
    std::vector<const Component*> rows;   // the page asked for
};

enum class QueryOutcome { Ok, NotFound, BadSortField };

// Fault texts in the form the module's network library reads
// ("QNInfoTip::code&&area?&&kind&&message"), UTF-8.
std::string NotFoundText();
std::string BadSortFieldText(const std::string& field);
std::string SessionErrorText();

// Filter rules: enterprise id absent or below 1 = any enterprise; big and
// small type exact; title, company and product model as substrings (ASCII
// letters without case); a major matches components of that major and
// those of none. No match at all is NotFound. Page and page size below 1
// become 1 and 20; a page past the end is an empty page.
QueryOutcome RunListQuery(const Catalogue& catalogue, const ListQuery& query, ListAnswer& answer);

// Sort fields the service accepts (record element names).
bool IsSortField(const std::string& field);

struct TreeSmallType {
    const SmallType* type;
    int amount;
};
struct TreeBigType {
    const BigType* type;
    int amount;  // sum of its small types
    std::vector<TreeSmallType> smallTypes;
};
struct TreeGroup {
    const Enterprise* enterprise;
    std::vector<TreeBigType> bigTypes;
};
struct TypeTree {
    std::vector<const Enterprise*> enterprises;  // those offering the edition, in file order
    std::vector<TreeGroup> groups;               // one per enterprise with big types
};

// The category tree of an edition, counts by the major filter above.
TypeTree BuildTypeTree(const Catalogue& catalogue, const std::string& edition,
                       const std::optional<std::string>& majorName);

}
