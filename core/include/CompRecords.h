// Plain value records passed between the web-service client, the bean, the
// guide and the windows. Texts are ANSI (code page 936); copying copies every
// field, and no record points into another.
#pragma once
#include <string>
#include <vector>

struct HOST_STR_ARRAY;

// One downloadable file of a component.
struct CompFileInfo {
    std::string alias;  // the file's name on the service
    std::string md5;
    int size = 0;
    std::vector<std::string> downloadURLList;
};

// One library component.
struct CompInfo {
    std::string enterpriseName;
    std::string bigTypeName;
    std::string smallTypeName;
    std::string title;
    std::string componentCoding;
    std::string author;
    std::string company;
    std::string productModel;
    std::string version;
    int componentFileId = 0;
    CompFileInfo componentFileInfo;
    CompFileInfo componentPictureInfo;
    CompFileInfo componentSummaryInfo;
    std::string compKey;  // enterpriseName + "+" + componentFileId
};

// The key stored in the record by whoever filled it.
std::string GetCompKey(const CompInfo& comp);
// The key as the converters form it ("%s+%d").
std::string MakeCompKey(const std::string& enterpriseName, int componentFileId);

// The filter part of a search.
struct SEARCH_COND {
    int enterpriseId = -1;  // -1: any enterprise
    std::string bigTypeName;
    std::string smallTypeName;
    std::string title;
    std::string majorName;
    std::string company;
    std::string productModel;
};

// A full search request; equality keys the bean's page caches.
struct COMP_QUERY_PARAM : SEARCH_COND {
    int page = 0;
    int pageSize = 20;
    std::string sortField;  // empty: the service's order
    bool ascending = true;

    bool operator==(const COMP_QUERY_PARAM& o) const;
    bool operator!=(const COMP_QUERY_PARAM& o) const { return !(*this == o); }
};

// The category tree: enterprise, big type, small type.
struct SmallTypeInfo {
    int amount = 0;
    std::string typeName;
    std::string typeCoding;
};

struct BigTypeInfo {
    std::string typeName;
    std::string typeCoding;
    std::vector<SmallTypeInfo> smallTypes;
};

struct CorpInfo {
    std::string enterpriseName;
    int enterpriseId = 0;
    std::vector<BigTypeInfo> bigTypes;
};

// A search result: the number of matches and the requested page.
struct SEARCH_COMP_RES {
    int total = 0;
    std::vector<CompInfo> compList;
};

// Copy of item i of a host string list; the caller keeps i below its count.
std::string GetHostStrItem(const HOST_STR_ARRAY* list, int i);
