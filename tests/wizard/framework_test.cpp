// The dialog framework under the wizard's dialogs: the templates of the
// resource script, message maps, data exchange, subclassed controls, the
// control wrappers and the application's message box.
#include "ui/controls.h"
#include "ui_fixture.h"

#include <cstring>

using namespace wiztest;

namespace {

struct ControlRow {
    int id;
    const char *cls;  // window class, compared ignoring case
    const char *text;
    bool enabled;
    bool visible;
};

struct TemplateView {
    RECT client{};
    RECT expected{};
    std::string caption;
    std::vector<std::string> problems;
    std::vector<int> order;  // control ids in tab (creation) order
};

TemplateView ReadTemplate(CDialog *dlg, int widthDlu, int heightDlu, const std::vector<ControlRow> &rows) {
    TemplateView v;
    GetClientRect(dlg->m_hWnd, &v.client);
    v.expected = RECT{0, 0, widthDlu, heightDlu};
    MapDialogRect(dlg->m_hWnd, &v.expected);
    v.caption = dlg->GetWindowText();
    for (const ControlRow &r : rows) {
        HWND c = dlg->GetDlgItem(r.id);
        if (!c) {
            v.problems.push_back("missing " + std::to_string(r.id));
            continue;
        }
        char cls[64] = {0};
        GetClassNameA(c, cls, sizeof cls);
        if (lstrcmpiA(cls, r.cls) != 0) v.problems.push_back(std::to_string(r.id) + " class " + cls);
        if (r.text && CWnd::WindowText(c) != r.text)
            v.problems.push_back(std::to_string(r.id) + " text " + CWnd::WindowText(c));
        if ((IsWindowEnabled(c) != 0) != r.enabled) v.problems.push_back(std::to_string(r.id) + " enabled");
        if (((GetWindowLongA(c, GWL_STYLE) & WS_VISIBLE) != 0) != r.visible)
            v.problems.push_back(std::to_string(r.id) + " visible");
    }
    for (HWND c = GetWindow(dlg->m_hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[64] = {0};
        GetClassNameA(c, cls, sizeof cls);
        if (lstrcmpiA(cls, "ComboLBox") == 0) continue;
        v.order.push_back(GetDlgCtrlID(c));
    }
    return v;
}

class TemplateTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(InitRichEdit2());
        Enable();
    }
    static void Enable() {
        INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
        InitCommonControlsEx(&icc);
    }
    TemplateView Run(UINT id, int w, int h, const std::vector<ControlRow> &rows) {
        TemplateView v;
        g_onDialog = [&](CDialog *dlg) {
            v = ReadTemplate(dlg, w, h, rows);
            Click(dlg, IDCANCEL);
        };
        CDialog dlg(id);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        return v;
    }
};

TEST_F(TemplateTest, Prompt) {
    TemplateView v = Run(IDD_PROMPT, 195, 143,
                         {{IDOK, "Button", "OK", true, true},
                          {IDCANCEL, "Button", "Cancel", true, true},
                          {IDC_PROMPT_TEXT, "RichEdit20A", "", true, true}});
    EXPECT_EQ(v.caption, "Prompt");
    EXPECT_EQ(v.client.right, v.expected.right);
    EXPECT_EQ(v.client.bottom, v.expected.bottom);
    EXPECT_TRUE(v.problems.empty()) << v.problems.front();
    EXPECT_EQ(v.order, (std::vector<int>{IDOK, IDCANCEL, IDC_PROMPT_TEXT}));
}

TEST_F(TemplateTest, SelectAction) {
    TemplateView v = Run(IDD_SELECT_ACTION, 195, 85,
                         {{IDOK, "Button", "OK", true, true},
                          {IDCANCEL, "Button", "Cancel", true, true},
                          {IDC_ACTION_LIST, "ComboBox", nullptr, true, true},
                          {IDC_SELECT_PROMPT, "Static", "Please Select the Action you want to do", true, true},
                          {IDC_DEFBTN, "Button", "DEFBTN", true, false}});
    EXPECT_EQ(v.caption, "Select Action");
    EXPECT_EQ(v.client.right, v.expected.right);
    EXPECT_EQ(v.client.bottom, v.expected.bottom);
    EXPECT_TRUE(v.problems.empty()) << v.problems.front();
    EXPECT_EQ(v.order, (std::vector<int>{IDOK, IDCANCEL, IDC_ACTION_LIST, IDC_SELECT_PROMPT, IDC_DEFBTN}));
}

TEST_F(TemplateTest, CreateDialUpConnection) {
    TemplateView v = Run(IDD_CREATE_CONN, 207, 178,
                         {{IDC_GROUP_COMM, "Button", "Communication Setting", true, true},
                          {IDC_LABEL_PORT, "Static", "Port:", true, true},
                          {IDC_PORT_LIST, "ComboBox", nullptr, true, true},
                          {IDC_GROUP_DIALUP, "Button", "Dialup Setting", true, true},
                          {IDC_ENABLE_APN, "Button", "Enable APN", false, true},
                          {IDC_LABEL_APN_NAME, "Static", "APN Name:", true, true},
                          {IDC_APN_NAME, "Edit", "", false, true},
                          {IDC_LABEL_MODEL, "Static", "Model:", true, true},
                          {IDC_MODEL_LIST, "ComboBox", nullptr, false, true},
                          {IDC_LABEL_PHONE_NUMBER, "Static", "PhoneNumber:", true, true},
                          {IDC_TEL_NUMBER, "Edit", "", false, true},
                          {IDC_ENTER_KEY, "Button", "Button1", true, false},
                          {IDC_LABEL_USER_NAME, "Static", "User Name:", true, true},
                          {IDC_USER_NAME, "Edit", "", false, true},
                          {IDC_LABEL_PASSWORD, "Static", "Password:", true, true},
                          {IDC_PASSWORD, "Edit", "", false, true},
                          {IDC_SAVE_PASSWORD, "Button", "Save Password", false, true},
                          {IDOK, "Button", "Create", true, true},
                          {IDCANCEL, "Button", "Can&cel", true, true},
                          {IDC_CREATE_PROGRESS, "msctls_progress32", nullptr, true, false}});
    EXPECT_EQ(v.caption, "Create Dial Up Connection");
    EXPECT_EQ(v.client.right, v.expected.right);
    EXPECT_EQ(v.client.bottom, v.expected.bottom);
    EXPECT_TRUE(v.problems.empty()) << v.problems.front();
    EXPECT_EQ(v.order, (std::vector<int>{IDC_GROUP_COMM, IDC_LABEL_PORT, IDC_PORT_LIST, IDC_GROUP_DIALUP, IDC_ENABLE_APN,
                                         IDC_LABEL_APN_NAME, IDC_APN_NAME, IDC_LABEL_MODEL, IDC_MODEL_LIST,
                                         IDC_LABEL_PHONE_NUMBER, IDC_TEL_NUMBER, IDC_ENTER_KEY, IDC_LABEL_USER_NAME,
                                         IDC_USER_NAME, IDC_LABEL_PASSWORD, IDC_PASSWORD, IDC_SAVE_PASSWORD, IDOK,
                                         IDCANCEL, IDC_CREATE_PROGRESS}));
}

TEST_F(TemplateTest, ProgramIconIsResource128) {
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_NE(icon, nullptr);
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bm;
    GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 32);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

// An edit control that lets only digits through, the way the dial-number
// edit will filter its characters.
class DigitEdit : public CEdit {
protected:
    bool OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT *result) override {
        if (msg == WM_CHAR) {
            *result = (w >= '0' && w <= '9') ? Default() : 0;
            return true;
        }
        return CEdit::OnWndMsg(msg, w, l, result);
    }
};

const UINT kTestRegistered = RegisterWindowMessageA("AirvaneFrameworkTest");

// A dialog with a message map and data exchange over the Create template.
class MapDialog : public CDialog {
public:
    MapDialog() : CDialog(IDD_CREATE_CONN) {}
    BOOL m_check = FALSE;
    std::string m_apn, m_tel;
    int m_port = -1;
    CComboBox m_ports;
    CProgressCtrl m_progress;
    DigitEdit m_digits;
    std::vector<std::string> m_log;
    UINT m_registered = kTestRegistered;

    void OnCheck() { m_log.push_back("check"); }
    void OnTelChange() { m_log.push_back("tel-change"); }
    LRESULT OnStep(WPARAM w, LPARAM l) {
        m_log.push_back("step " + std::to_string(w) + " " + std::to_string(l));
        return 42;
    }
    LRESULT OnRegistered(WPARAM w, LPARAM) {
        m_log.push_back("registered " + std::to_string(w));
        return 7;
    }

protected:
    void DoDataExchange(CDataExchange *dx) override {
        DDX_Control(dx, IDC_PORT_LIST, m_ports);
        DDX_Control(dx, IDC_CREATE_PROGRESS, m_progress);
        DDX_Control(dx, IDC_TEL_NUMBER, m_digits);
        DDX_Check(dx, IDC_ENABLE_APN, m_check);
        DDX_Text(dx, IDC_APN_NAME, m_apn);
        DDX_Text(dx, IDC_TEL_NUMBER, m_tel);
        DDX_CBIndex(dx, IDC_PORT_LIST, m_port);
    }
    bool OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT *result) override {
        static const MsgMapEntry<MapDialog> map[] = {
            OnCommandEntry(IDC_ENABLE_APN, &MapDialog::OnCheck),
            OnCommandEntry(IDC_TEL_NUMBER, &MapDialog::OnTelChange, EN_CHANGE),
            OnMessageEntry(WM_USER + 1, &MapDialog::OnStep),
            OnRegisteredEntry(&kTestRegistered, &MapDialog::OnRegistered),
        };
        return DispatchMessageMap(this, map, msg, w, l, result) || CDialog::OnWndMsg(msg, w, l, result);
    }
};

TEST_F(TemplateTest, MessageMapDataExchangeAndSubclassedControls) {
    MapDialog dlg;
    std::vector<std::string> seen;
    g_onDialog = [&](CDialog *d) {
        auto &m = static_cast<MapDialog &>(*d);
        HWND hwnd = m.m_hWnd;
        m.m_log.clear();  // the initial transfer to the controls changed the texts already
        // Control wrappers bound by data exchange.
        EXPECT_EQ(m.m_ports.m_hWnd, m.GetDlgItem(IDC_PORT_LIST));
        m.m_ports.AddString("COM3");
        m.m_ports.AddString("COM1");
        m.m_ports.AddString("COM10");
        EXPECT_EQ(m.m_ports.GetCount(), 3);
        EXPECT_EQ(m.m_ports.GetLBText(0), "COM1");  // the list sorts itself
        EXPECT_EQ(m.m_ports.FindString(-1, "com3"), 2);
        EXPECT_EQ(m.m_ports.SelectString(-1, "COM10"), 1);
        m.m_progress.SetRange(0, 300);
        m.m_progress.SetPos(50);
        EXPECT_EQ(m.m_progress.GetPos(), 50);
        m.m_progress.SetPos(400);
        EXPECT_EQ(m.m_progress.GetPos(), 300);

        // Messages through the map; their results come back to the sender.
        EnableWindow(m.GetDlgItem(IDC_ENABLE_APN), TRUE);
        EnableWindow(m.GetDlgItem(IDC_TEL_NUMBER), TRUE);
        SendMessageA(m.GetDlgItem(IDC_ENABLE_APN), BM_CLICK, 0, 0);
        EXPECT_EQ(SendMessageA(hwnd, WM_USER + 1, 3, 4), 42);
        EXPECT_EQ(SendMessageA(hwnd, kTestRegistered, 9, 0), 7);
        // The subclassed edit takes digits only, and its change notice
        // reaches the dialog's map.
        HWND tel = m.GetDlgItem(IDC_TEL_NUMBER);
        for (char c : std::string("1a2#3")) SendMessageA(tel, WM_CHAR, static_cast<WPARAM>(c), 1);
        EXPECT_EQ(CWnd::WindowText(tel), "123");
        SetWindowTextA(m.GetDlgItem(IDC_APN_NAME), "internet");
        m.UpdateData(TRUE);
        seen = m.m_log;
        Click(d, IDOK);  // OK reads the controls into the members
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(seen[0], "check");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "step 3 4"), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "registered 9"), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "tel-change"), 3);
    EXPECT_EQ(dlg.m_check, TRUE);
    EXPECT_EQ(dlg.m_apn, "internet");
    EXPECT_EQ(dlg.m_tel, "123");
    EXPECT_EQ(dlg.m_port, 1);
    // The window is gone and the subclassed control let go of it.
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_digits.m_hWnd, nullptr);
}

TEST_F(TemplateTest, DataExchangeTowardsTheControls) {
    MapDialog dlg;
    dlg.m_check = TRUE;
    dlg.m_apn = "apn.example";
    dlg.m_tel = "*99#";
    std::string apn, tel;
    LRESULT check = 0;
    g_onDialog = [&](CDialog *d) {
        apn = d->GetDlgItemText(IDC_APN_NAME);
        tel = d->GetDlgItemText(IDC_TEL_NUMBER);
        check = SendMessageA(d->GetDlgItem(IDC_ENABLE_APN), BM_GETCHECK, 0, 0);
        Click(d, IDCANCEL);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(apn, "apn.example");
    EXPECT_EQ(tel, "*99#");
    EXPECT_EQ(check, BST_CHECKED);
}

TEST_F(TemplateTest, ListViewWrapper) {
    HWND lv = CreateWindowExA(0, WC_LISTVIEWA, "", WS_POPUP | LVS_REPORT | LVS_NOCOLUMNHEADER, 0, 0, 200, 100,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(lv, nullptr);
    CListCtrl list;
    list.Attach(lv);
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    EXPECT_TRUE(list.GetExtendedStyle() & LVS_EX_CHECKBOXES);
    EXPECT_EQ(list.InsertColumn(0, "", LVCFMT_LEFT, 195), 0);
    EXPECT_EQ(list.InsertItem(0, "Quintel Connection"), 0);
    EXPECT_EQ(list.InsertItem(1, "Office"), 1);
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(1, 0), "Office");
    EXPECT_EQ(list.GetItemState(0, LVIS_STATEIMAGEMASK), 0x1000u);  // unticked
    list.SetItemState(0, 0x2000, LVIS_STATEIMAGEMASK);
    EXPECT_EQ(list.GetItemState(0, LVIS_STATEIMAGEMASK), 0x2000u);
    list.Detach();
    DestroyWindow(lv);
}

struct BoxCall {
    HWND owner;
    std::string text;
    std::string caption;
    bool defaultCaption;
    UINT type;
};
BoxCall g_box;
int BoxHook(HWND owner, const char *text, const char *caption, UINT type) {
    g_box = BoxCall{owner, text, caption ? caption : "", caption == nullptr, type};
    return IDYES;
}

TEST_F(TemplateTest, ApplicationMessageBoxHasTheProgramsNameAndTheMainWindow) {
    wiztest::EditSystem([&](WizardSystem &s) { s.messageBox = BoxHook; });
    CWinApp app;
    EXPECT_EQ(app.m_pszAppName, "wizard_ui_tests");
    EXPECT_EQ(AfxMessageBox("Restart now?", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(g_box.owner, nullptr);
    EXPECT_EQ(g_box.caption, "wizard_ui_tests");
    EXPECT_EQ(g_box.type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(AppMessageBox(nullptr, "No Port Founded!", nullptr, MB_ICONEXCLAMATION), IDYES);
    EXPECT_TRUE(g_box.defaultCaption);
    wiztest::EditSystem([&](WizardSystem &s) { s.messageBox = nullptr; });
}

TEST_F(TemplateTest, ClosingTheMainWindowEndsTheMessageLoop) {
    CWinApp app;
    CDialog dlg(IDD_SELECT_ACTION);
    app.m_pMainWnd = &dlg;
    g_onDialog = [](CDialog *d) { Click(d, IDCANCEL); };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    ASSERT_TRUE(QuitPending());
    EXPECT_EQ(app.Run(), 0);
}

TEST_F(TemplateTest, ADestroyedDialogEndsItsModalRun) {
    g_onDialog = [](CDialog *d) { DestroyWindow(d->m_hWnd); };
    CDialog dlg(IDD_SELECT_ACTION);
    EXPECT_EQ(dlg.DoModal(), -1);
}

TEST_F(TemplateTest, AQuitRequestEndsTheModalRunAndIsPassedOn) {
    g_onDialog = [](CDialog *) { PostQuitMessage(3); };
    CDialog dlg(IDD_SELECT_ACTION);
    EXPECT_EQ(dlg.DoModal(), -1);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(TemplateTest, AMissingTemplateGivesMinusOne) {
    CDialog dlg(4711);
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_TRUE(g_ui.shown.empty());
}

}  // namespace
