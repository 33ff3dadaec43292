// The language layer over the Facetry stand-in: the lookup path with a
// language of its own, and every fall-back to the English defaults.
#include "lang_mng.h"
#include "wizard_app.h"
#include "wizard_test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace wiztest;

namespace {

using CallsFn = const char *(*)();

class LangTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEnv("FACETRY_FAKE_MODE", nullptr);
        SetEnv("FACETRY_FAKE_INI", nullptr);
        SetEnv("FACETRY_FAKE_LANGDIR", nullptr);
    }
    void TearDown() override {
        RemoveLoader();
        SetEnv("FACETRY_FAKE_MODE", nullptr);
        SetEnv("FACETRY_FAKE_INI", nullptr);
        SetEnv("FACETRY_FAKE_LANGDIR", nullptr);
        if (m_held) FreeLibrary(m_held);
    }
    // Loads the stand-in first, so its call log outlives the manager.
    CallsFn HoldFacetry(const char *file = "Facetry.dll") {
        LoaderSetup setup;
        setup.facetry = true;
        setup.facetryFile = file;
        InstallLoader(setup);
        m_held = LoadLibraryA(FacetryPath(file).c_str());
        EXPECT_NE(m_held, nullptr);
        return reinterpret_cast<CallsFn>(reinterpret_cast<void *>(GetProcAddress(m_held, "FacetryFake_calls")));
    }
    HMODULE m_held = nullptr;
};

TEST_F(LangTest, WithoutFacetryEveryTextIsItsDefault) {
    LoaderSetup setup;  // no Facetry
    InstallLoader(setup);
    CLangMng lang;
    EXPECT_FALSE(lang.IsLoaded());
    EXPECT_EQ(lang.Get("Dict_OK"), "");
    EXPECT_EQ(GetLangText(&lang, "Dict_OK", "OK"), "OK");
    EXPECT_EQ(GetLangText(&lang, "Gprs_SelCaption", "Select Action"), "Select Action");
    EXPECT_EQ(GetLangText(nullptr, "Dict_Cancel", "Cancel"), "Cancel");
}

TEST_F(LangTest, TestLanguageTextsComeThroughFacetry) {
    CallsFn calls = HoldFacetry();
    ASSERT_NE(calls, nullptr);
    {
        CLangMng lang;
        ASSERT_TRUE(lang.IsLoaded());
        EXPECT_STREQ(lang.LanguageName(), "Deutsch");
        EXPECT_EQ(GetLangText(&lang, "Dict_OK", "OK"), "Weiter");
        EXPECT_EQ(GetLangText(&lang, "Gprs_SelCaption", "Select Action"), "Aktion w\xE4hlen");
        // A key the language does not know, and one whose text is empty.
        EXPECT_EQ(GetLangText(&lang, "Gprs_NoSuchKey", "Fallback"), "Fallback");
        EXPECT_EQ(GetLangText(&lang, "Gprs_Empty", "Not empty"), "Not empty");
        EXPECT_EQ(std::string(calls()), "getPubPath;getCommonSection;init;load:Deutsch;");
    }
    // The destructor ends the language library's use.
    EXPECT_EQ(std::string(calls()), "getPubPath;getCommonSection;init;load:Deutsch;exit;");
}

TEST_F(LangTest, TextsUpTo511BytesComeBackWhole) {
    HoldFacetry();
    CLangMng lang;
    ASSERT_TRUE(lang.IsLoaded());
    EXPECT_EQ(lang.Get("FakeLong_1"), std::string(1, 'L'));
    EXPECT_EQ(lang.Get("FakeLong_511"), std::string(511, 'L'));
    // The buffer is 512 bytes: a longer text ends at 511.
    EXPECT_EQ(lang.Get("FakeLong_700"), std::string(511, 'L'));
}

struct FallbackCase {
    const char *mode;          // FACETRY_FAKE_MODE
    const char *pubIni;        // contents of a public ini of the test, or null for the stand-in's own
    const char *expectedCalls;  // the stand-in's calls up to the destruction
    const char *language;      // language name the manager ends with
};

class LangFallbackTest : public LangTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(LangFallbackTest, EndsWithTheEnglishDefaults) {
    const FallbackCase &c = GetParam();
    std::string dir = MakeScratchDir("lang");
    if (c.mode) SetEnv("FACETRY_FAKE_MODE", c.mode);
    if (c.pubIni) {
        WriteFileText(dir + "\\pub.ini", c.pubIni);
        SetEnv("FACETRY_FAKE_INI", (dir + "\\pub.ini").c_str());
    }
    CallsFn calls = HoldFacetry();
    {
        CLangMng lang;
        EXPECT_FALSE(lang.IsLoaded());
        EXPECT_STREQ(lang.LanguageName(), c.language);
        EXPECT_EQ(GetLangText(&lang, "Dict_OK", "OK"), "OK");
    }
    EXPECT_EQ(std::string(calls()), c.expectedCalls);
    RemoveTree(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LangFallbackTest,
    ::testing::Values(
        // No public ini path, or no common section: the language is
        // "EngLish", which the stand-in does not have.
        FallbackCase{"nopath", nullptr, "getPubPath;init;load:EngLish;", "EngLish"},
        FallbackCase{"nosection", nullptr, "getPubPath;getCommonSection;init;load:EngLish;", "EngLish"},
        // A public ini without the key, or with an empty one.
        FallbackCase{nullptr, "[Common]\r\nOther=1\r\n", "getPubPath;getCommonSection;init;load:EngLish;",
                     "EngLish"},
        FallbackCase{nullptr, "[Common]\r\nLanguage=\r\n", "getPubPath;getCommonSection;init;load:EngLish;",
                     "EngLish"},
        // A language the library does not have, a failed init or load.
        FallbackCase{nullptr, "[Common]\r\nLanguage=Klingon\r\n",
                     "getPubPath;getCommonSection;init;load:Klingon;", "Klingon"},
        FallbackCase{"initfail", nullptr, "getPubPath;getCommonSection;init;", "Deutsch"},
        FallbackCase{"loadfail", nullptr, "getPubPath;getCommonSection;init;load:Deutsch;", "Deutsch"}));

TEST_F(LangTest, AMissingEntryPointLeavesTheLibraryUnused) {
    CallsFn calls = HoldFacetry("FacetryPartial.dll");  // no LangMng_exit
    {
        CLangMng lang;
        EXPECT_FALSE(lang.IsLoaded());
        EXPECT_EQ(GetLangText(&lang, "Dict_OK", "OK"), "OK");
    }
    EXPECT_EQ(std::string(calls()), "");
}

TEST_F(LangTest, TheManagerFreesFacetry) {
    LoaderSetup setup;
    setup.facetry = true;
    InstallLoader(setup);
    {
        CLangMng lang;
        ASSERT_TRUE(lang.IsLoaded());
        EXPECT_NE(GetModuleHandleA(FacetryPath().c_str()), nullptr);
    }
    EXPECT_EQ(GetModuleHandleA(FacetryPath().c_str()), nullptr);
}

}  // namespace
