// The application font: size and face from the language layer, the height
// converted with the screen's pixels per inch.
#include "lang_mng.h"
#include "wizard_app.h"
#include "wizard_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace wiztest;

namespace {

int g_ppi = 96;
int testPixelsPerInch(HDC) { return g_ppi; }

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        wiztest::EditSystem([&](WizardSystem &s) { s.pixelsPerInch = testPixelsPerInch; });
        m_dir = MakeScratchDir("font");
    }
    void TearDown() override {
        wiztest::EditSystem([&](WizardSystem &s) { s.pixelsPerInch = nullptr; });
        delete m_app.m_pLangMng;
        m_app.m_pLangMng = nullptr;
        RemoveLoader();
        SetEnv("FACETRY_FAKE_INI", nullptr);
        SetEnv("FACETRY_FAKE_LANGDIR", nullptr);
        RemoveTree(m_dir);
    }
    // A language of the test with the given font texts.
    void UseLanguage(const std::string &texts) {
        WriteFileText(m_dir + "\\pub.ini", "[Common]\r\nLanguage=FontTest\r\n");
        WriteFileText(m_dir + "\\FontTest.lng", "[Text]\r\n" + texts);
        SetEnv("FACETRY_FAKE_INI", (m_dir + "\\pub.ini").c_str());
        SetEnv("FACETRY_FAKE_LANGDIR", m_dir.c_str());
        LoaderSetup setup;
        setup.facetry = true;
        InstallLoader(setup);
        m_app.m_pLangMng = new CLangMng();
        ASSERT_TRUE(m_app.m_pLangMng->IsLoaded());
    }
    void NoLanguage() {
        InstallLoader(LoaderSetup());
        m_app.m_pLangMng = new CLangMng();
    }
    CWizardApp m_app;
    std::string m_dir;
};

TEST_F(FontTest, DefaultIsNinePointArialAtNormalWeight) {
    NoLanguage();
    EXPECT_EQ(GetAppFontSize(), 9);
    g_ppi = 96;
    LOGFONTA lf = GetAppLogFont(nullptr);
    LOGFONTA expected;
    std::memset(&expected, 0, sizeof expected);
    expected.lfHeight = -12;
    expected.lfWeight = 400;
    std::strcpy(expected.lfFaceName, "Arial");
    EXPECT_EQ(std::memcmp(&lf, &expected, sizeof lf), 0) << lf.lfHeight << " " << lf.lfFaceName;
}

struct HeightCase {
    int ppi;
    const char *size;  // Sys_AppFontSize, or null for the default
    int height;
};

class FontHeightTest : public FontTest, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(FontHeightTest, HeightIsMinusPointsTimesPixelsPerInchOver72) {
    const HeightCase &c = GetParam();
    if (c.size)
        UseLanguage(std::string("Sys_AppFontSize=") + c.size + "\r\n");
    else
        NoLanguage();
    g_ppi = c.ppi;
    EXPECT_EQ(GetAppLogFont(nullptr).lfHeight, c.height);
}

INSTANTIATE_TEST_SUITE_P(Cases, FontHeightTest,
                         ::testing::Values(HeightCase{96, nullptr, -12}, HeightCase{120, nullptr, -15},
                                           HeightCase{96, "10", -13},   // 13.33 rounds down
                                           HeightCase{120, "10", -17},  // 16.67 rounds up
                                           HeightCase{144, "8", -16}, HeightCase{96, "abc", 0}));

struct SizeCase {
    const char *text;
    int size;
};

class FontSizeTest : public FontTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(FontSizeTest, SizeTextIsReadAsADecimalNumber) {
    UseLanguage(std::string("Sys_AppFontSize=") + GetParam().text + "\r\n");
    EXPECT_EQ(GetAppFontSize(), GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Cases, FontSizeTest,
                         ::testing::Values(SizeCase{"12", 12}, SizeCase{"+11", 11}, SizeCase{"-4", -4},
                                           SizeCase{"14pt", 14}, SizeCase{"abc", 0}, SizeCase{"-", 0},
                                           SizeCase{"99999999999", 2147483647}));

TEST_F(FontTest, EmptySizeTextKeepsTheDefault) {
    UseLanguage("Sys_AppFontSize=\r\nSys_AppFontName=\r\n");
    EXPECT_EQ(GetAppFontSize(), 9);
    EXPECT_STREQ(GetAppLogFont(nullptr).lfFaceName, "Arial");
}

TEST_F(FontTest, FaceNameComesFromTheLanguageCutTo31Characters) {
    std::string longFace(40, 'F');
    UseLanguage("Sys_AppFontName=" + longFace + "\r\n");
    LOGFONTA lf = GetAppLogFont(nullptr);
    EXPECT_EQ(std::string(lf.lfFaceName), std::string(31, 'F'));
    EXPECT_EQ(lf.lfWeight, 400);
}

TEST_F(FontTest, TheDevicesPixelsPerInchAreUsedWithoutTheSeam) {
    NoLanguage();
    wiztest::EditSystem([&](WizardSystem &s) { s.pixelsPerInch = nullptr; });
    HDC dc = GetDC(nullptr);
    int ppi = GetDeviceCaps(dc, LOGPIXELSY);
    EXPECT_EQ(GetAppLogFont(dc).lfHeight, -MulDiv(9, ppi, 72));
    ReleaseDC(nullptr, dc);
}

}  // namespace
