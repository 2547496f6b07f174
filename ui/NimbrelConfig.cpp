/*
 * Decides which columns the component list shows in each view and what text a cell gets. Two
 * tables, one per edition, give a column its id in the four views; ColumnText looks up one cell
 * and Columns lists a whole view. The macro binds a table and a view to each configuration class,
 * and NimbrelConfigManager creates the four of the running product. The numbers returned by
 * GetPictureColumn and its siblings in the header repeat ids from these tables, so both must
 * change together.
 */
#include "NimbrelConfig.h"
#include "NetBase.h"

namespace {

const int kProductRbr = 2;
const int kProductMep = 5;

// One column of an edition's table: its texts, the record field it shows
// (null: the window fills the cell with a control) and its columnId in each
// of the four views (0: not in that view).
struct ColumnRow {
    const char* header;
    const char* sortKey;
    std::string CompInfo::*field;
    // Indexed by COLUMN_CONFIG_KIND. Within a view the ids in use must rise down the table,
    // because Columns does not sort them.
    int idByKind[4];
};

// Where a column is absent the later ones move down by one: 名称 is 3 in view 0, 2 in view 2 and 1
// in view 3. 来源 and 作者 never share a view.
const ColumnRow kRbrColumns[] = {
    {"大类", "bigTypeName", &CompInfo::bigTypeName, {1, 1, 0, 0}},
    {"小类", "smallTypeName", &CompInfo::smallTypeName, {2, 2, 1, 0}},
    {"名称", "title", &CompInfo::title, {3, 3, 2, 1}},
    {"编码", "componentCoding", &CompInfo::componentCoding, {4, 4, 3, 2}},
    {"图形", "", nullptr, {5, 5, 4, 3}},
    {"构件明细", "", nullptr, {6, 6, 5, 4}},
    {"应用", "应用", nullptr, {7, 7, 6, 5}},
    {"来源", "", &CompInfo::enterpriseName, {8, 0, 0, 0}},
    {"作者", "", &CompInfo::author, {0, 8, 7, 6}},
};

const ColumnRow kMepColumns[] = {
    {"大类", "bigTypeName", &CompInfo::bigTypeName, {1, 1, 0, 0}},
    {"小类", "smallTypeName", &CompInfo::smallTypeName, {2, 2, 1, 0}},
    {"名称", "title", &CompInfo::title, {3, 3, 2, 1}},
    {"厂商", "", &CompInfo::company, {4, 4, 3, 2}},
    {"产品型号", "", &CompInfo::productModel, {5, 5, 4, 3}},
    {"图形", "", nullptr, {6, 6, 5, 4}},
    {"构件明细", "", nullptr, {7, 7, 6, 5}},
    {"应用", "应用", nullptr, {8, 8, 7, 6}},
    {"来源", "", &CompInfo::enterpriseName, {9, 0, 0, 0}},
    {"作者", "", &CompInfo::author, {0, 9, 8, 7}},
};

// In view 2 of the rebar table id 3 finds 编码 and returns componentCoding, while in view 0 the same
// id is 名称. An unknown id and a column without a field both give empty text.
template <size_t N>
CString ColumnText(const ColumnRow (&table)[N], int kind, const CompInfo& comp, int columnId) {
    // 0 marks absence in the tables, so without this test the window's own column 0 would match
    // the first absent row.
    if (columnId <= 0)
        return CString();
    for (const ColumnRow& row : table) {
        if (row.idByKind[kind] == columnId)
            return row.field ? CString(comp.*row.field) : CString();
    }
    return CString();
}

template <size_t N>
void Columns(const ColumnRow (&table)[N], int kind, std::vector<COLUMN_DEF>& columns) {
    columns.clear();
    // The tables list each view's columns in ascending columnId already.
    for (const ColumnRow& row : table) {
        if (row.idByKind[kind] == 0)
            continue;
        COLUMN_DEF def;
        def.columnId = row.idByKind[kind];
        def.headerText = row.header;
        def.sortKey = row.sortKey;
        columns.push_back(def);
    }
}

}  // namespace

#define NIMBREL_CONFIG_BODY(cls, table, kind)                                        \
    CString cls::GetColumnText(const CompInfo& comp, int columnId) {                 \
        return ColumnText(table, kind, comp, columnId);                              \
    }                                                                                \
    void cls::GetColumns(std::vector<COLUMN_DEF>& columns) { Columns(table, kind, columns); }

// The kind given here must equal the slot the manager stores the class in, or GetConfig would hand
// out another view's columns.
NIMBREL_CONFIG_BODY(CRbrNimbrelConfigUnSpecCorp, kRbrColumns, CONFIG_KIND_UNSPEC_CORP)
NIMBREL_CONFIG_BODY(CRbrNimbrelConfigCorp, kRbrColumns, CONFIG_KIND_CORP)
NIMBREL_CONFIG_BODY(CRbrNimbrelConfigBigType, kRbrColumns, CONFIG_KIND_BIG_TYPE)
NIMBREL_CONFIG_BODY(CRbrNimbrelConfigSmallType, kRbrColumns, CONFIG_KIND_SMALL_TYPE)
NIMBREL_CONFIG_BODY(CMepNimbrelConfigUnSpecCorp, kMepColumns, CONFIG_KIND_UNSPEC_CORP)
NIMBREL_CONFIG_BODY(CMepNimbrelConfigCrop, kMepColumns, CONFIG_KIND_CORP)
NIMBREL_CONFIG_BODY(CMepNimbrelConfigBigType, kMepColumns, CONFIG_KIND_BIG_TYPE)
NIMBREL_CONFIG_BODY(CMepNimbrelConfigSmallType, kMepColumns, CONFIG_KIND_SMALL_TYPE)

NimbrelConfigManager::NimbrelConfigManager() : configs{} {
    // configs{} has set the slots to null, which the catch block relies on: if the third new
    // throws, two objects are deleted and deleting the null slots does nothing.
    int product = CNetBase::GetProductId();
    // A constructor that throws runs no destructor: free what was made.
    try {
        if (product == kProductRbr) {
            configs[0] = new CRbrNimbrelConfigUnSpecCorp;
            configs[1] = new CRbrNimbrelConfigCorp;
            configs[2] = new CRbrNimbrelConfigBigType;
            configs[3] = new CRbrNimbrelConfigSmallType;
        } else if (product == kProductMep) {
            configs[0] = new CMepNimbrelConfigUnSpecCorp;
            configs[1] = new CMepNimbrelConfigCrop;
            configs[2] = new CMepNimbrelConfigBigType;
            configs[3] = new CMepNimbrelConfigSmallType;
        }
    } catch (...) {
        for (INimbrelConfig* config : configs) delete config;
        throw;
    }
}

NimbrelConfigManager::~NimbrelConfigManager() {
    for (INimbrelConfig*& config : configs) {
        delete config;
        config = nullptr;
    }
}

INimbrelConfig* NimbrelConfigManager::GetConfig(COLUMN_CONFIG_KIND kind) const {
    // A cast can give an enum a value outside its names, so the range is tested before indexing.
    if (kind < CONFIG_KIND_UNSPEC_CORP || kind > CONFIG_KIND_SMALL_TYPE)
        return nullptr;
    return configs[kind];
}
