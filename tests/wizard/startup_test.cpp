// Start-up and clean-up of the wizard application: the flows of a normal
// start and of a resumed creation, and every way the start-up ends early.
#include "ras_api.h"
#include "registry_state.h"
#include "ui_fixture.h"

#include <cstring>

using namespace wiztest;

namespace {

const char kAutoStartText[] = "\"C:\\Airvane\\Airvane.exe\" startup";

class StartupTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        RegWriteString(HKEY_LOCAL_MACHINE, kRunKeyPath, kAutoStartValue, kAutoStartText);
    }
    void StoreResumeRecord() {
        std::memset(&WizardSettings, 0, sizeof WizardSettings);
        std::strcpy(WizardSettings.Port, "COM4");
        std::strcpy(WizardSettings.TelName, "*99#");
        std::strcpy(WizardSettings.userPsw, "pw");
        WizardSettings.SavePsw = 1;
        SaveWizardSettings();
        std::memset(&WizardSettings, 0, sizeof WizardSettings);
    }
    bool AutoStartThere() { return RegHasValue(HKEY_LOCAL_MACHINE, kRunKeyPath, kAutoStartValue); }
    bool ResumeRecordThere() { return RegHasKey(HKEY_CURRENT_USER, kResumeKeyPath); }
    // True when another holder could take the single-instance mutex as new.
    bool MutexFree() {
        HANDLE h = CreateMutexA(nullptr, FALSE, kAppMutexName);
        bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
        CloseHandle(h);
        return !existed;
    }
};

TEST_F(StartupTest, NormalFlowShowsThePromptThenSelectAction) {
    StoreResumeRecord();
    g_promptAnswer = IDOK;
    g_selectAnswer = IDCANCEL;
    CWizardApp app;
    app.m_lpCmdLine = "";
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(g_ui.shown, (std::vector<UINT>{IDD_PROMPT, IDD_SELECT_ACTION}));
    EXPECT_TRUE(g_ui.actions.empty());
    EXPECT_FALSE(AutoStartThere());
    EXPECT_TRUE(ResumeRecordThere());
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(app.ExitInstance(), 0);
}

TEST_F(StartupTest, CancelInThePromptEndsWithoutSelectAction) {
    g_promptAnswer = IDCANCEL;
    CWizardApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(g_ui.shown, (std::vector<UINT>{IDD_PROMPT}));
    app.ExitInstance();
}

struct ActionCase {
    int index;
    WizardAction action;
};

class StartupActionTest : public StartupTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(StartupActionTest, OkInSelectActionRunsTheChosenDialogThenTheProgramEnds) {
    g_promptAnswer = IDOK;
    g_selectAnswer = IDOK;
    g_selectIndex = GetParam().index;
    CWizardApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(g_ui.actions, (std::vector<WizardAction>{GetParam().action}));
    EXPECT_FALSE(g_ui.selectVisibleDuringAction);
    EXPECT_TRUE(g_ui.mainWindowWasSelect);
    // Select Action was not shown again, and the message loop ends at once.
    EXPECT_EQ(g_ui.shown, (std::vector<UINT>{IDD_PROMPT, IDD_SELECT_ACTION}));
    ASSERT_TRUE(QuitPending());
    EXPECT_EQ(app.Run(), 0);
}

INSTANTIATE_TEST_SUITE_P(Actions, StartupActionTest,
                         ::testing::Values(ActionCase{0, WizardAction::CreateForPort},
                                           ActionCase{1, WizardAction::CreateForModem},
                                           ActionCase{2, WizardAction::RemoveConnections},
                                           ActionCase{3, WizardAction::Dialup}));

TEST_F(StartupTest, TheProgramsOwnActionOpensTheCreateDialogAndItsClosingEndsTheProgram) {
    wiztest::EditSystem([&](WizardSystem &s) { s.runAction = nullptr; });
    g_promptAnswer = IDOK;
    g_selectAnswer = IDOK;
    g_selectIndex = 0;
    CWizardApp app;
    ASSERT_TRUE(app.InitInstance());
    // The Create dialog came up (over whatever ports this registry lists)
    // and was cancelled.
    EXPECT_EQ(g_ui.shown, (std::vector<UINT>{IDD_PROMPT, IDD_SELECT_ACTION, IDD_CREATE_CONN}));
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    ASSERT_TRUE(QuitPending());
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(g_hAppMutex, nullptr);
}

TEST_F(StartupTest, StartupArgumentResumesTheStoredCreation) {
    StoreResumeRecord();
    CWizardApp app;
    app.m_lpCmdLine = "startup";
    ASSERT_TRUE(app.InitInstance());
    EXPECT_TRUE(g_ui.shown.empty());
    EXPECT_EQ(g_ui.actions, (std::vector<WizardAction>{WizardAction::ResumeCreate}));
    EXPECT_STREQ(WizardSettings.Port, "COM4");
    EXPECT_STREQ(WizardSettings.TelName, "*99#");
    EXPECT_STREQ(WizardSettings.userPsw, "pw");
    EXPECT_FALSE(ResumeRecordThere());
    EXPECT_FALSE(AutoStartThere());
    ASSERT_TRUE(QuitPending());
    EXPECT_EQ(app.Run(), 0);
}

TEST_F(StartupTest, StartupArgumentWithoutARecordEndsAtOnce) {
    CWizardApp app;
    app.m_lpCmdLine = "startup";
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(g_ui.shown.empty());
    EXPECT_TRUE(g_ui.actions.empty());
    EXPECT_FALSE(AutoStartThere());
    app.ExitInstance();
}

class StartupArgumentTest : public StartupTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(StartupArgumentTest, AnyOtherArgumentTakesTheNormalFlowAndKeepsTheRecord) {
    StoreResumeRecord();
    CWizardApp app;
    app.m_lpCmdLine = GetParam();
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(g_ui.shown, (std::vector<UINT>{IDD_PROMPT}));
    EXPECT_TRUE(g_ui.actions.empty());
    EXPECT_TRUE(ResumeRecordThere());
    EXPECT_FALSE(AutoStartThere());
    app.ExitInstance();
}

INSTANTIATE_TEST_SUITE_P(Arguments, StartupArgumentTest,
                         ::testing::Values("Startup", "STARTUP", "startuP", "startup ", " startup", "startupx",
                                           "xstartup", "startup now", "\"startup\"", "/startup", ""));

TEST_F(StartupTest, SecondInstanceEndsSilentlyAndTouchesNothing) {
    StoreResumeRecord();
    HANDLE first = CreateMutexA(nullptr, TRUE, kAppMutexName);
    ASSERT_NE(first, nullptr);
    CWizardApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(g_hAppMutex, nullptr);
    EXPECT_TRUE(g_ui.shown.empty());
    EXPECT_TRUE(AutoStartThere());
    EXPECT_TRUE(ResumeRecordThere());
    app.ExitInstance();
    // The first instance's marker is still there.
    EXPECT_FALSE(MutexFree());
    CloseHandle(first);
    EXPECT_TRUE(MutexFree());
}

class StartupRasTest : public StartupTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(StartupRasTest, WithoutTheRequiredEntriesTheProgramEndsFirst) {
    m_loader.rasapi = GetParam();
    InstallLoader(m_loader);
    CWizardApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(g_ui.shown.empty());
    EXPECT_TRUE(AutoStartThere());  // nothing after the binding ran
    EXPECT_EQ(g_hAppMutex, nullptr);
    EXPECT_TRUE(MutexFree());
    EXPECT_EQ(app.m_pLangMng, nullptr);
    app.ExitInstance();
}

INSTANTIATE_TEST_SUITE_P(Modules, StartupRasTest, ::testing::Values("", "RasapiBroken.dll"));

TEST_F(StartupTest, WithoutTheOptionalEntriesTheProgramStarts) {
    m_loader.rasapi = "RasapiLite.dll";
    InstallLoader(m_loader);
    CWizardApp app;
    bool boundInPrompt = false;
    g_onDialog = [&](CDialog *dlg) {
        boundInPrompt = RasApi.RasDialA && RasApi.RasHangUpA && !RasApi.RasGetConnectionStatistics &&
                        !RasApi.RasEnumConnectionsA;
        Click(dlg, IDCANCEL);
    };
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(g_ui.shown, (std::vector<UINT>{IDD_PROMPT}));
    EXPECT_TRUE(boundInPrompt);
    app.ExitInstance();
}

struct RichEditCase {
    bool v1, v2;
};

class StartupRichEditTest : public StartupTest, public ::testing::WithParamInterface<RichEditCase> {};

TEST_P(StartupRichEditTest, AMissingRichEditModuleEndsTheStartUp) {
    m_loader.richEdit1 = GetParam().v1;
    m_loader.richEdit2 = GetParam().v2;
    InstallLoader(m_loader);
    CWizardApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(g_ui.shown.empty());
    EXPECT_TRUE(AutoStartThere());
    app.ExitInstance();
    EXPECT_TRUE(MutexFree());
}

INSTANTIATE_TEST_SUITE_P(Modules, StartupRichEditTest,
                         ::testing::Values(RichEditCase{false, true}, RichEditCase{true, false}));

TEST_F(StartupTest, RichEdit2IsLoadedOnceAndRegistersItsClass) {
    ASSERT_TRUE(InitRichEdit2());
    HMODULE first = g_richEdit2State.m_hInstRichEdit2;
    ASSERT_NE(first, nullptr);
    m_loader.richEdit2 = false;  // a second call does not load again
    InstallLoader(m_loader);
    EXPECT_TRUE(InitRichEdit2());
    EXPECT_EQ(g_richEdit2State.m_hInstRichEdit2, first);
    WNDCLASSA wc;
    EXPECT_TRUE(GetClassInfoA(nullptr, "RichEdit20A", &wc));
}

TEST_F(StartupTest, ExitInstanceReleasesEverythingSoTheNextStartSucceeds) {
    m_loader.facetry = true;
    InstallLoader(m_loader);
    {
        CWizardApp app;
        bool managerDuringPrompt = false;
        g_onDialog = [&](CDialog *dlg) {
            managerDuringPrompt = AppLangMng() != nullptr && AppLangMng()->IsLoaded();
            Click(dlg, IDCANCEL);
        };
        EXPECT_FALSE(app.InitInstance());
        EXPECT_TRUE(managerDuringPrompt);
        EXPECT_NE(g_hAppMutex, nullptr);
        EXPECT_NE(GetModuleHandleA((BinDir() + "\\Rasapi32.dll").c_str()), nullptr);
        EXPECT_EQ(app.ExitInstance(), 0);
        EXPECT_EQ(app.m_pLangMng, nullptr);
        EXPECT_EQ(g_hAppMutex, nullptr);
        EXPECT_EQ(RasApi.RasDialA, nullptr);
        EXPECT_EQ(GetModuleHandleA((BinDir() + "\\Rasapi32.dll").c_str()), nullptr);
        EXPECT_EQ(GetModuleHandleA(FacetryPath().c_str()), nullptr);
    }
    g_onDialog = nullptr;
    CWizardApp again;
    EXPECT_FALSE(again.InitInstance());
    EXPECT_EQ(g_ui.shown, (std::vector<UINT>{IDD_PROMPT, IDD_PROMPT}));
    again.ExitInstance();
}

TEST_F(StartupTest, WithoutFacetryTheLanguageManagerStillExists) {
    CLangMng *during = nullptr;
    bool loaded = true;
    g_onDialog = [&](CDialog *dlg) {
        during = AppLangMng();
        loaded = during && during->IsLoaded();
        Click(dlg, IDCANCEL);
    };
    CWizardApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_NE(during, nullptr);
    EXPECT_FALSE(loaded);
    app.ExitInstance();
}

}  // namespace
