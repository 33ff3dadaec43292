// The instructions prompt and Select Action, run modally and read back
// control by control: texts with and without the test language, fonts,
// the rich text formats and numbering, and the choice of an action.
#include "prompt_dlg.h"
#include "select_action_dlg.h"
#include "ui_fixture.h"

#include <cstring>
#include <string>

using namespace wiztest;

namespace {

const char *const kEnglishHints[] = {
    "Ensure GPRS access has been activated by your network provider.",
    "Ask your provider for the full APN settings including APN name, user name and password (this is not always "
    "included in the information sent directly to your phone).",
    "Store this information into this GPRS wizard and create a shortcut.",
    "Use the shortcut to dial and connect your PC to the Internet. ",
};

const char *const kEnglishActions[] = {"New Dialup Connection (Port)", "New Dialup Connection (Modem)",
                                       "Remove Connections", "Choose exists Connection"};

int g_ppi = 96;
int testPpi(HDC) { return g_ppi; }

LOGFONTA FontOf(HWND ctrl) {
    LOGFONTA lf;
    std::memset(&lf, 0, sizeof lf);
    HFONT f = reinterpret_cast<HFONT>(SendMessageA(ctrl, WM_GETFONT, 0, 0));
    if (f) GetObjectA(f, sizeof lf, &lf);
    return lf;
}

std::string Text(HWND h) { return CWnd::WindowText(h); }

// The rich edit control's text with its paragraph marks as line feeds.
std::string RichText(HWND h) {
    std::string t = Text(h), out;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\r') {
            out += '\n';
            if (i + 1 < t.size() && t[i + 1] == '\n') ++i;
        } else {
            out += t[i];
        }
    }
    return out;
}

struct PromptView {
    std::string caption, ok, cancel, text;
    LONG style = 0;
    LOGFONTA okFont{}, cancelFont{};
    CHARFORMATA cf{};
    std::vector<PARAFORMAT2> paras;
    bool bigIcon = false, smallIcon = false;
    HWND focus = nullptr, okButton = nullptr;
    std::vector<std::string> misfits;
};

PromptView ReadPrompt(CDialog *dlg) {
    PromptView v;
    HWND rich = dlg->GetDlgItem(IDC_PROMPT_TEXT);
    v.caption = dlg->GetWindowText();
    v.ok = dlg->GetDlgItemText(IDOK);
    v.cancel = dlg->GetDlgItemText(IDCANCEL);
    v.text = RichText(rich);
    v.style = GetWindowLongA(rich, GWL_STYLE);
    v.okFont = FontOf(dlg->GetDlgItem(IDOK));
    v.cancelFont = FontOf(dlg->GetDlgItem(IDCANCEL));
    v.cf.cbSize = sizeof v.cf;
    SendMessageA(rich, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&v.cf));
    // The format of each paragraph, at its first character.
    std::string t = Text(rich);
    LONG start = 0;
    for (;;) {
        SendMessageA(rich, EM_SETSEL, static_cast<WPARAM>(start), start);
        PARAFORMAT2 pf;
        std::memset(&pf, 0, sizeof pf);
        pf.cbSize = sizeof pf;
        SendMessageA(rich, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
        v.paras.push_back(pf);
        size_t next = t.find('\r', static_cast<size_t>(start));
        if (next == std::string::npos || next + 1 >= t.size()) break;
        start = static_cast<LONG>(next + 1);
    }
    v.bigIcon = SendMessageA(dlg->m_hWnd, WM_GETICON, ICON_BIG, 0) != 0;
    v.smallIcon = SendMessageA(dlg->m_hWnd, WM_GETICON, ICON_SMALL, 0) != 0;
    v.focus = GetFocus();
    v.okButton = dlg->GetDlgItem(IDOK);
    v.misfits = TextsThatDoNotFit(dlg->m_hWnd);
    return v;
}

class DialogTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        wiztest::EditSystem([&](WizardSystem &s) { s.pixelsPerInch = testPpi; });
        g_ppi = 96;
        ASSERT_TRUE(InitRichEdit2());
    }
    void UseFacetry() {
        m_loader.facetry = true;
        InstallLoader(m_loader);
        m_app.m_pLangMng = new CLangMng();
        ASSERT_TRUE(m_app.m_pLangMng->IsLoaded());
    }
    void NoFacetry() { m_app.m_pLangMng = new CLangMng(); }
    PromptView RunPrompt(INT_PTR *result = nullptr, int answer = IDCANCEL) {
        PromptView v;
        g_onDialog = [&](CDialog *dlg) {
            v = ReadPrompt(dlg);
            Click(dlg, answer);
        };
        CPromptDlg dlg;
        INT_PTR r = dlg.DoModal();
        if (result) *result = r;
        return v;
    }
    CWizardApp m_app;
};

TEST_F(DialogTest, PromptShowsTheFourDefaultHintsNumberedAndReadOnly) {
    NoFacetry();
    INT_PTR result = 0;
    PromptView v = RunPrompt(&result, IDCANCEL);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(v.caption, "Prompt");
    EXPECT_EQ(v.ok, "OK");
    EXPECT_EQ(v.cancel, "Cancel");
    std::string expected = std::string(kEnglishHints[0]) + "\n" + kEnglishHints[1] + "\n" + kEnglishHints[2] + "\n" +
                           kEnglishHints[3];
    EXPECT_EQ(v.text.substr(0, expected.size()), expected);
    EXPECT_EQ(v.text.find_first_not_of('\n', expected.size()), std::string::npos);  // nothing after the fourth
    EXPECT_EQ(CPromptDlg::BuildPromptText(nullptr), expected);
    EXPECT_EQ(expected.back(), ' ');  // the fourth hint ends with a blank
    EXPECT_TRUE(v.style & ES_READONLY);
    EXPECT_TRUE(v.bigIcon);
    EXPECT_TRUE(v.smallIcon);
    EXPECT_EQ(v.focus, v.okButton);  // the hints are not selected for editing
    EXPECT_TRUE(v.misfits.empty()) << ::testing::PrintToString(v.misfits);

    ASSERT_EQ(v.paras.size(), 4u);
    for (size_t i = 0; i < v.paras.size(); ++i) {
        const PARAFORMAT2 &pf = v.paras[i];
        EXPECT_EQ(pf.wNumbering, PFN_ARABIC) << i;
        EXPECT_EQ(pf.wNumberingStyle, PFNS_PERIOD) << i;
        EXPECT_EQ(pf.wNumberingStart, 1) << i;
        EXPECT_EQ(pf.wNumberingTab, 240) << i;
        EXPECT_EQ(pf.dxStartIndent, 120) << i;
        EXPECT_EQ(pf.dxRightIndent, 120) << i;
        EXPECT_EQ(pf.dxOffset, 360) << i;
        EXPECT_EQ(pf.wAlignment, PFA_JUSTIFY) << i;
        EXPECT_EQ(pf.dySpaceBefore, 120) << i;
    }
    EXPECT_EQ(v.cf.yHeight, 180);
    EXPECT_STREQ(v.cf.szFaceName, "Arial");
}

TEST_F(DialogTest, OkInThePromptEndsItWithOk) {
    NoFacetry();
    INT_PTR result = 0;
    RunPrompt(&result, IDOK);
    EXPECT_EQ(result, IDOK);
}

TEST_F(DialogTest, ClosingThePromptWindowIsCancel) {
    NoFacetry();
    g_onDialog = [](CDialog *dlg) { PostMessageA(dlg->m_hWnd, WM_CLOSE, 0, 0); };
    CPromptDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

class DialogPpiTest : public DialogTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(DialogPpiTest, ControlsGetNinePointArialForTheScreen) {
    NoFacetry();
    g_ppi = GetParam().first;
    PromptView v = RunPrompt();
    EXPECT_EQ(v.okFont.lfHeight, GetParam().second);
    EXPECT_EQ(v.cancelFont.lfHeight, GetParam().second);
    EXPECT_EQ(v.okFont.lfWeight, 400);
    EXPECT_STREQ(v.okFont.lfFaceName, "Arial");
}

INSTANTIATE_TEST_SUITE_P(Screens, DialogPpiTest, ::testing::Values(std::make_pair(96, -12), std::make_pair(120, -15)));

TEST_F(DialogTest, PromptInTheTestLanguage) {
    UseFacetry();
    PromptView v = RunPrompt();
    EXPECT_EQ(v.caption, "Prompt");  // the caption keeps the template text
    EXPECT_EQ(v.ok, "Weiter");
    EXPECT_EQ(v.cancel, "Abbrechen");
    EXPECT_EQ(v.text.rfind("Lassen Sie GPRS von Ihrem Netzbetreiber freischalten.\n", 0), 0u);
    EXPECT_NE(v.text.find("\nW\xE4hlen Sie mit der Verkn\xFCpfung"), std::string::npos);
    EXPECT_EQ(v.okFont.lfHeight, -13);  // 10 points at 96 pixels per inch
    EXPECT_STREQ(v.okFont.lfFaceName, "DejaVu Serif");
    EXPECT_EQ(v.cf.yHeight, 200);
    EXPECT_STREQ(v.cf.szFaceName, "DejaVu Serif");
    EXPECT_EQ(v.paras.size(), 4u);
    EXPECT_TRUE(v.misfits.empty()) << ::testing::PrintToString(v.misfits);
}

struct SelectView {
    std::string caption, prompt, ok, cancel;
    std::vector<std::string> items;
    int selected = -2;
    LOGFONTA listFont{}, promptFont{};
    bool defBtnVisible = true;
    std::vector<std::string> misfits;
};

SelectView ReadSelect(CDialog *dlg) {
    SelectView v;
    v.caption = dlg->GetWindowText();
    v.prompt = dlg->GetDlgItemText(IDC_SELECT_PROMPT);
    v.ok = dlg->GetDlgItemText(IDOK);
    v.cancel = dlg->GetDlgItemText(IDCANCEL);
    HWND list = dlg->GetDlgItem(IDC_ACTION_LIST);
    int n = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char buf[256] = {0};
        SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        v.items.push_back(buf);
    }
    v.selected = static_cast<int>(SendMessageA(list, CB_GETCURSEL, 0, 0));
    v.listFont = FontOf(list);
    v.promptFont = FontOf(dlg->GetDlgItem(IDC_SELECT_PROMPT));
    v.defBtnVisible = IsWindowVisible(dlg->GetDlgItem(IDC_DEFBTN)) != 0;
    v.misfits = TextsThatDoNotFit(dlg->m_hWnd);
    return v;
}

class SelectActionTest : public DialogTest {
protected:
    SelectView RunSelect(INT_PTR *result, int answer, int index = 0) {
        SelectView v;
        g_onDialog = [&, answer, index](CDialog *dlg) {
            v = ReadSelect(dlg);
            SendMessageA(dlg->GetDlgItem(IDC_ACTION_LIST), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
            Click(dlg, answer);
        };
        CSelectActionDlg dlg;
        m_app.m_pMainWnd = &dlg;
        *result = dlg.DoModal();
        m_selected = dlg.m_nSelAction;
        m_app.m_pMainWnd = nullptr;
        return v;
    }
    int m_selected = -1;
};

TEST_F(SelectActionTest, ShowsTheFourDefaultActionsWithTheFirstSelected) {
    NoFacetry();
    INT_PTR result = 0;
    SelectView v = RunSelect(&result, IDCANCEL);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(g_ui.actions.empty());
    EXPECT_EQ(v.caption, "Select Action");
    EXPECT_EQ(v.prompt, "Please Select the Operation");
    EXPECT_EQ(v.ok, "OK");
    EXPECT_EQ(v.cancel, "Cancel");
    EXPECT_EQ(v.items, std::vector<std::string>(std::begin(kEnglishActions), std::end(kEnglishActions)));
    EXPECT_EQ(v.selected, 0);
    EXPECT_EQ(v.listFont.lfHeight, -12);
    EXPECT_STREQ(v.listFont.lfFaceName, "Arial");
    EXPECT_EQ(v.promptFont.lfHeight, -12);
    EXPECT_FALSE(v.defBtnVisible);
    EXPECT_TRUE(v.misfits.empty()) << ::testing::PrintToString(v.misfits);
}

TEST_F(SelectActionTest, ShowsTheTestLanguage) {
    UseFacetry();
    INT_PTR result = 0;
    SelectView v = RunSelect(&result, IDCANCEL);
    EXPECT_EQ(v.caption, "Aktion w\xE4hlen");
    EXPECT_EQ(v.prompt, "Bitte w\xE4hlen Sie den Vorgang");
    EXPECT_EQ(v.ok, "Weiter");
    EXPECT_EQ(v.items, (std::vector<std::string>{"Neue DF\xDC-Verbindung (Anschluss)", "Neue DF\xDC-Verbindung (Modem)",
                                                 "Verbindungen entfernen", "Bestehende Verbindung w\xE4hlen"}));
    EXPECT_STREQ(v.listFont.lfFaceName, "DejaVu Serif");
    EXPECT_TRUE(v.misfits.empty()) << ::testing::PrintToString(v.misfits);
}

class SelectActionChoiceTest : public SelectActionTest, public ::testing::WithParamInterface<int> {};

TEST_P(SelectActionChoiceTest, OkOpensTheChosenActionAndEndsWithOk) {
    NoFacetry();
    INT_PTR result = 0;
    RunSelect(&result, IDOK, GetParam());
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(m_selected, GetParam());
    ASSERT_EQ(g_ui.actions.size(), 1u);
    EXPECT_EQ(g_ui.actions[0], ActionOfIndex(GetParam()));
    EXPECT_FALSE(g_ui.selectVisibleDuringAction);
}

INSTANTIATE_TEST_SUITE_P(Indexes, SelectActionChoiceTest, ::testing::Values(0, 1, 2, 3));

TEST(ActionIndexTest, IndexesBeyondTheThirdAreTheDialupDialog) {
    EXPECT_EQ(ActionOfIndex(0), WizardAction::CreateForPort);
    EXPECT_EQ(ActionOfIndex(1), WizardAction::CreateForModem);
    EXPECT_EQ(ActionOfIndex(2), WizardAction::RemoveConnections);
    EXPECT_EQ(ActionOfIndex(3), WizardAction::Dialup);
    EXPECT_EQ(ActionOfIndex(-1), WizardAction::Dialup);
    EXPECT_EQ(ActionOfIndex(9), WizardAction::Dialup);
}

TEST_F(SelectActionTest, EnterTakesTheOkPath) {
    NoFacetry();
    g_onDialog = [](CDialog *dlg) {
        SendMessageA(dlg->GetDlgItem(IDC_ACTION_LIST), CB_SETCURSEL, 2, 0);
        HWND focus = dlg->GetDlgItem(IDC_ACTION_LIST);
        SetFocus(focus);
        PostMessageA(focus, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    };
    CSelectActionDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(g_ui.actions, (std::vector<WizardAction>{WizardAction::RemoveConnections}));
}

TEST_F(SelectActionTest, EscapeCancels) {
    NoFacetry();
    g_onDialog = [](CDialog *dlg) {
        HWND focus = dlg->GetDlgItem(IDOK);
        SetFocus(focus);
        PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    };
    CSelectActionDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(g_ui.actions.empty());
}

}  // namespace
