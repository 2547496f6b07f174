/*
 * Builds and reads component keys and compares search requests; two requests are equal when all
 * their compared filter, paging and sort fields match.
 */
#include "CompRecords.h"
#include <cstdio>
#include "NimbrelService.h"

std::string GetCompKey(const CompInfo& comp) { return comp.compKey; }

// The numeric id goes into a bounded stack buffer, then follows the name after a plus sign: "abc"
// and 42 give "abc+42".
std::string MakeCompKey(const std::string& enterpriseName, int componentFileId) {
    char id[16];
    snprintf(id, sizeof(id), "%d", componentFileId);
    return enterpriseName + "+" + id;
}

bool COMP_QUERY_PARAM::operator==(const COMP_QUERY_PARAM& o) const {
    return enterpriseId == o.enterpriseId && bigTypeName == o.bigTypeName &&
           smallTypeName == o.smallTypeName && title == o.title && majorName == o.majorName &&
           company == o.company && productModel == o.productModel && page == o.page &&
           pageSize == o.pageSize && sortField == o.sortField && ascending == o.ascending;
}

std::string GetHostStrItem(const HOST_STR_ARRAY* list, int i) { return list->items[i]; }
