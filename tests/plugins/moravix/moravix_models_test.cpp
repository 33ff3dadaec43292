// The built-in model table of Moravix.plug: which row the identified
// manufacturer and model texts choose (exact, then by containment), with
// near misses that choose no row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "moravix_plug.h"
#include "temp_dir.h"

namespace {

struct Case {
    const char *manu;
    const char *model1;
    const char *model2;
    int row;  // 1 to 6, 0 none
};

const Case kCases[] = {
    {"Tolvek", "TK40", "TK40", 1},
    {"TOLVEK", "TK48", "", 2},
    {"tolvek", "", "tk48", 2},
    {"Varnel", "VR3120", "VR3120", 3},
    {"PXQ7R2D915B08N4", "GSM Mobile Station", "", 4},
    // exactly row 5, not row 6 whose manufacturer it contains
    {"PXQ7R2D915B08N4", "Mobile", "Mobile", 5},
    {"PXQ7R2D", "Mobile", "", 6},
    // containment: the rows' texts inside longer answers
    {"Tolvek Ltd.", "TK40 GPRS", "", 1},
    {"PXQ7R2D915B08N4", "Mobile Station", "", 5},
    {"PXQ7R2D-X", "Mobile Phone", "", 6},
    // near misses
    {"Tolvek", "TK4", "", 0},
    {"Tolve", "TK40", "", 0},
    {"Varnel", "VR312", "", 0},
    {"PXQ7R2", "Mobile", "", 0},
    {"", "", "", 0},
};

class ModelRows : public ::testing::TestWithParam<Case> {
protected:
    qt_test::TempCwd cwd;  // no plug-in profile file
};

TEST_P(ModelRows, ChooseTheRow) {
    const Case &c = GetParam();
    const PlugFamily &fam = MoravixPlug::family();
    ASSERT_EQ(fam.modelCount, 6);
    PlugProfile p;
    std::memset(&p, 0x5A, sizeof p);
    const int rc = PlugUtil_loadModelProf(&p, c.manu, c.model1, c.model2, fam.className, fam.plugId, fam.models,
                                          fam.modelCount);
    EXPECT_EQ(rc, c.row ? 1 : 0);
    if (!c.row) {
        EXPECT_STREQ(p.feature, "");
        EXPECT_EQ(p.devProfText, nullptr);
        return;
    }
    const PlugProfile &row = fam.models[c.row - 1];
    EXPECT_STREQ(p.manu, row.manu);
    EXPECT_STREQ(p.model, row.model);
    EXPECT_STREQ(p.feature, "");
    EXPECT_EQ(p.devProfText, row.devProfText);
    EXPECT_EQ(p.devProfText != nullptr, c.row == 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ModelRows, ::testing::ValuesIn(kCases));

}  // namespace
