// Column configurations of both editions and all four views.
#include <gtest/gtest.h>
#include <memory>
#include "NimbrelConfig.h"
#include "QuarnNetTest.h"

namespace {

// Keeps a ProductId in force for one scope. Each test declares it before the manager, so the
// setting is in place while the manager is built and is reset only after the manager is destroyed,
// also when a failed ASSERT leaves the test early.
struct ProductScope {
    explicit ProductScope(const char* id) { QNTest_SetSetting("ProductId", id); }
    ~ProductScope() { QNTest_SetSetting("ProductId", nullptr); }
};

// Every field holds a different text, so a column that reads the wrong field shows up in the
// comparison. The version appears in no expected column.
CompInfo SampleRecord() {
    CompInfo c;
    c.enterpriseName = "企业E";
    c.bigTypeName = "大类B";
    c.smallTypeName = "小类S";
    c.title = "名称T";
    c.componentCoding = "CODE9";
    c.author = "作者A";
    c.company = "厂商C";
    c.productModel = "型号M";
    c.version = "5.1";
    return c;
}

// One view: its columns in order as "header|sortKey|text of the sample",
// and the special columns (picture, apply, detail, code).
struct ViewCase {
    const char* product;
    COLUMN_CONFIG_KIND kind;
    std::vector<std::string> columns;
    // Column ids counting from 1, or -1 when the view has no such column. In the first case 图形 is
    // the fifth header, 应用 the seventh, 构件明细 the sixth and 编码 the fourth, which gives 5, 7, 6, 4.
    // Apply stands before detail here although its column comes later.
    int picture, apply, detail, code;
};

// The table is built on the first call, so it is ready whenever the suite asks for its parameters.
// Within a product the two corporation views differ only in the last column, 来源 against 作者. The
// big type view drops 大类 and the small type view also drops 小类, which moves the picture column
// from 5 to 4 to 3 for product "2". Product "5" has 厂商 and 产品型号 in place of 编码, so its picture ids
// are one higher and its code column is -1.
const std::vector<ViewCase>& Cases() {
    static const std::vector<ViewCase> cases = {
        {"2", CONFIG_KIND_UNSPEC_CORP,
         {"大类|bigTypeName|大类B", "小类|smallTypeName|小类S", "名称|title|名称T",
          "编码|componentCoding|CODE9", "图形||", "构件明细||", "应用|应用|", "来源||企业E"},
         5, 7, 6, 4},
        {"2", CONFIG_KIND_CORP,
         {"大类|bigTypeName|大类B", "小类|smallTypeName|小类S", "名称|title|名称T",
          "编码|componentCoding|CODE9", "图形||", "构件明细||", "应用|应用|", "作者||作者A"},
         5, 7, 6, 4},
        {"2", CONFIG_KIND_BIG_TYPE,
         {"小类|smallTypeName|小类S", "名称|title|名称T", "编码|componentCoding|CODE9", "图形||",
          "构件明细||", "应用|应用|", "作者||作者A"},
         4, 6, 5, 3},
        {"2", CONFIG_KIND_SMALL_TYPE,
         {"名称|title|名称T", "编码|componentCoding|CODE9", "图形||", "构件明细||", "应用|应用|",
          "作者||作者A"},
         3, 5, 4, 2},
        {"5", CONFIG_KIND_UNSPEC_CORP,
         {"大类|bigTypeName|大类B", "小类|smallTypeName|小类S", "名称|title|名称T", "厂商||厂商C",
          "产品型号||型号M", "图形||", "构件明细||", "应用|应用|", "来源||企业E"},
         6, 8, 7, -1},
        {"5", CONFIG_KIND_CORP,
         {"大类|bigTypeName|大类B", "小类|smallTypeName|小类S", "名称|title|名称T", "厂商||厂商C",
          "产品型号||型号M", "图形||", "构件明细||", "应用|应用|", "作者||作者A"},
         6, 8, 7, -1},
        {"5", CONFIG_KIND_BIG_TYPE,
         {"小类|smallTypeName|小类S", "名称|title|名称T", "厂商||厂商C", "产品型号||型号M", "图形||",
          "构件明细||", "应用|应用|", "作者||作者A"},
         5, 7, 6, -1},
        {"5", CONFIG_KIND_SMALL_TYPE,
         {"名称|title|名称T", "厂商||厂商C", "产品型号||型号M", "图形||", "构件明细||", "应用|应用|",
          "作者||作者A"},
         4, 6, 5, -1},
    };
    return cases;
}

class ConfigView : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ConfigView, ColumnsTextsAndSpecialColumns) {
    const ViewCase& c = GetParam();
    ProductScope product(c.product);
    NimbrelConfigManager manager;
    INimbrelConfig* config = manager.GetConfig(c.kind);
    ASSERT_NE(config, nullptr);

    // A vector that already holds columns is replaced, not extended.
    std::vector<COLUMN_DEF> columns(3);
    config->GetColumns(columns);
    // Must stop the test on a mismatch, because the loop below indexes the expected columns by the
    // size of the actual ones.
    ASSERT_EQ(columns.size(), c.columns.size());
    CompInfo record = SampleRecord();
    for (size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(columns[i].columnId, (int)i + 1);
        // Joins header, sort key and text in the format of the table, so one comparison covers all
        // three and a failure prints the whole column. The text is asked for by column id, not by
        // the index i, which is one lower.
        std::string got = std::string(columns[i].headerText) + "|" + std::string(columns[i].sortKey) +
                          "|" + std::string(config->GetColumnText(record, columns[i].columnId));
        EXPECT_EQ(got, c.columns[i]) << "column " << i + 1;
    }
    EXPECT_EQ(config->GetPictureColumn(), c.picture);
    EXPECT_EQ(config->GetApplyColumn(), c.apply);
    EXPECT_EQ(config->GetDetailColumn(), c.detail);
    EXPECT_EQ(config->GetCodeColumn(), c.code);

    // Ids outside the view's text columns give empty texts.
    for (int id : {0, -1, -100, (int)columns.size() + 1, 50})
        EXPECT_TRUE(config->GetColumnText(record, id).IsEmpty()) << id;
    // These columns exist in the view but carry no text. The code column is left out because it
    // does have one where it exists, CODE9 for the sample.
    for (int id : {c.picture, c.apply, c.detail})
        EXPECT_TRUE(config->GetColumnText(record, id).IsEmpty()) << id;
}

INSTANTIATE_TEST_SUITE_P(BothEditions, ConfigView, ::testing::ValuesIn(Cases()));

TEST(ConfigManager, UnknownProductHoldsNoConfiguration) {
    for (const char* id : {"0", "3", "7"}) {
        ProductScope product(id);
        NimbrelConfigManager manager;
        // Runs from one below the valid kinds to one above them, so an unknown product is seen to
        // give null for the four real views as well.
        for (int kind = -1; kind <= 4; ++kind)
            EXPECT_EQ(manager.GetConfig((COLUMN_CONFIG_KIND)kind), nullptr) << id << " " << kind;
    }
}

TEST(ConfigManager, KindsOutsideRangeAndStableIdentity) {
    ProductScope product("2");
    NimbrelConfigManager manager;
    EXPECT_EQ(manager.GetConfig((COLUMN_CONFIG_KIND)-1), nullptr);
    EXPECT_EQ(manager.GetConfig((COLUMN_CONFIG_KIND)4), nullptr);
    // The same view asked twice is the same object: the window keeps its columns.
    EXPECT_EQ(manager.GetConfig(CONFIG_KIND_CORP), manager.GetConfig(CONFIG_KIND_CORP));
    EXPECT_NE(manager.GetConfig(CONFIG_KIND_CORP), manager.GetConfig(CONFIG_KIND_BIG_TYPE));
    // The cast gives null both for a missing configuration and for one of another class, so this
    // single check covers both.
    EXPECT_NE(dynamic_cast<CRbrNimbrelConfigCorp*>(manager.GetConfig(CONFIG_KIND_CORP)), nullptr);
}

// Product "5" must not reuse the classes of product "2": each kind is cast to the class expected
// for it, and a null from the cast fails the test.
TEST(ConfigManager, InstallationViewsAreTheirOwnClasses) {
    ProductScope product("5");
    NimbrelConfigManager manager;
    EXPECT_NE(dynamic_cast<CMepNimbrelConfigUnSpecCorp*>(manager.GetConfig(CONFIG_KIND_UNSPEC_CORP)), nullptr);
    EXPECT_NE(dynamic_cast<CMepNimbrelConfigCrop*>(manager.GetConfig(CONFIG_KIND_CORP)), nullptr);
    EXPECT_NE(dynamic_cast<CMepNimbrelConfigBigType*>(manager.GetConfig(CONFIG_KIND_BIG_TYPE)), nullptr);
    EXPECT_NE(dynamic_cast<CMepNimbrelConfigSmallType*>(manager.GetConfig(CONFIG_KIND_SMALL_TYPE)), nullptr);
}

TEST(ConfigManager, EmptyAuthorStaysEmpty) {
    ProductScope product("2");
    NimbrelConfigManager manager;
    CompInfo record = SampleRecord();
    record.author.clear();
    // Column 8 is 作者, the last one in the corporation view of product "2". An empty author must
    // not be replaced by another field such as the enterprise name.
    EXPECT_TRUE(manager.GetConfig(CONFIG_KIND_CORP)->GetColumnText(record, 8).IsEmpty());
}

// Checked at compile time. A member-wise copy would leave two managers holding the same pointers,
// so neither copying nor assigning may compile.
static_assert(!std::is_copy_constructible<NimbrelConfigManager>::value, "owns raw pointers");
static_assert(!std::is_copy_assignable<NimbrelConfigManager>::value, "owns raw pointers");

}  // namespace
