// The Create Dial Up Connection dialog, run modally as the program runs it
// (the application's main window), over the prefix's device tree and
// registry, the remote-access stand-in and the worker on its real thread.
// A script fills the form when the dialog first goes idle; message boxes
// are answered by a hook that also records what the dialog showed then.
#include "create_conn_dlg.h"

#include "actions.h"
#include "create_conn_job.h"
#include "ini_file.h"
#include "lang_mng.h"
#include "ras_test_support.h"
#include "registry_state.h"
#include "remove_conn_dlg.h"
#include "resource.h"
#include "shortcut.h"
#include "wine_devices.h"
#include "wizard_app.h"
#include "wizard_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <functional>
#include <string>
#include <vector>

namespace {

using rastest::BookNames;
using rastest::BookValue;

const char kSuccess[] = "Create Dialup Connection Success";
const char kFailure[] = "Create PhoneBook Entry Failed";
const char kModem[] = "Qtest Phone Modem";

// ---- pure pieces ----

struct CharCase {
    UINT ch;
    UINT flags;
    bool accepted;
};

TEST(PhoneEditFilterTest, OnlyDialCharactersBackspaceAndFirstPressCopyPasteGetThrough) {
    const CharCase cases[] = {
        {'0', 0x0B, true},  {'9', 0x0A, true},  {'*', 0x09, true},  {'#', 0x04, true},  {'+', 0x0D, true},
        {',', 0x33, true},  {'!', 0x02, true},  {'@', 0x03, true},  {'a', 0x1E, true},  {'D', 0x20, true},
        {'t', 0x14, true},  {'P', 0x19, true},  {'w', 0x11, true},  {8, 0x0E, true},    {3, 0x2E, true},
        {22, 0x2F, true},
        // Near misses: other letters, blanks, separators, a held or extended key.
        {'e', 0x12, false}, {'x', 0x2D, false}, {'E', 0x12, false}, {' ', 0x39, false}, {'-', 0x0C, false},
        {'.', 0x34, false}, {';', 0x27, false}, {'"', 0x28, false}, {13, 0x1C, false},  {0, 0, false},
        {3, 0x402E, false}, {3, 0x012E, false}, {22, 0x402F, false}, {22, 0x2E, false}, {24, 0x2D, false},
        {0xE4, 0x28, false}, {0x131, 0, false},
    };
    for (const CharCase &c : cases)
        EXPECT_EQ(PhoneEditAcceptsChar(c.ch, c.flags), c.accepted) << "char " << c.ch << " flags " << c.flags;
}

TEST(ApnEditFilterTest, OnlyApnCharactersBackspaceAndFirstPressCopyPasteGetThrough) {
    const CharCase cases[] = {
        {'a', 0x1E, true},  {'Z', 0x2C, true},  {'0', 0x0B, true},  {'9', 0x0A, true},  {'-', 0x0C, true},
        {'.', 0x34, true},  {8, 0x0E, true},    {3, 0x2E, true},    {22, 0x2F, true},
        // Near misses: the characters of a command, blanks, a held or
        // extended copy or paste key, bytes outside ASCII.
        {'"', 0x28, false}, {';', 0x27, false}, {'+', 0x0D, false}, {'=', 0x0D, false}, {',', 0x33, false},
        {' ', 0x39, false}, {'_', 0x0C, false}, {'*', 0x09, false}, {'#', 0x04, false}, {13, 0x1C, false},
        {10, 0x1C, false},  {0, 0, false},      {3, 0x402E, false}, {22, 0x012F, false}, {24, 0x2D, false},
        {0xE4, 0x28, false}, {0x2D + 0x100, 0, false},
    };
    for (const CharCase &c : cases)
        EXPECT_EQ(ApnEditAcceptsChar(c.ch, c.flags), c.accepted) << "char " << c.ch << " flags " << c.flags;
}

struct FilterCase {
    const char *in;
    size_t max;
    const char *dial;
    const char *apn;
};

TEST(FormFilterTest, DialNumbersAndApnsKeepOnlyTheirCharactersUpToTheLimit) {
    const FilterCase cases[] = {
        {"*99#", 63, "*99#", "99"},
        {"*99***1#", 63, "*99***1#", "991"},
        {"internet.t-mobile", 63, "tttb", "internet.t-mobile"},
        {"web.vodafone.de", 63, "wbdad", "web.vodafone.de"},
        {"inter\"net;+CFUN=0", 63, "tt+C0", "internetCFUN0"},
        {"*99#\r\nATH", 63, "*99#AT", "99ATH"},
        {" *99 # ", 63, "*99#", "99"},
        {"", 63, "", ""},
        {"123456789", 4, "1234", "1234"},
        {"\xE4pn", 63, "p", "pn"},
    };
    for (const FilterCase &c : cases) {
        EXPECT_EQ(FilterDialNumber(c.in, c.max), c.dial) << c.in;
        EXPECT_EQ(FilterApn(c.in, c.max), c.apn) << c.in;
    }
}

TEST(FormFilterTest, ContextTemplateTakesTheApnOnceAndLeavesOtherConversionsAsText) {
    const struct {
        const char *tmpl, *apn, *out;
    } cases[] = {
        {"+CGDCONT=1,\"IP\",\"%s\"", "internet", "+CGDCONT=1,\"IP\",\"internet\""},
        {"+CGDCONT=1,\"IP\",\"%s\"", "", "+CGDCONT=1,\"IP\",\"\""},
        {"+CGDCONT=%d,\"IP\",\"%s\"", "web", "+CGDCONT=%d,\"IP\",\"web\""},
        {"%s;%s", "a", "a;%s"},
        {"100%% %s", "x", "100% x"},
        {"no conversion", "x", "no conversion"},
        {"trailing %", "x", "trailing %"},
        {"%n%x%s", "ok", "%n%xok"},
    };
    for (const auto &c : cases) EXPECT_EQ(FormatContextCommand(c.tmpl, c.apn), c.out) << c.tmpl;
}

// ---- the dialog ----

struct Box {
    HWND owner = nullptr;
    std::string text;
    bool defaultCaption = false;
    std::string caption;
    UINT type = 0;
    // The dialog at that moment.
    int progress = -1;
    bool progressVisible = false;
    bool createEnabled = true;
    bool cancelEnabled = true;
};

struct Record {
    std::vector<Box> boxes;
    std::deque<int> answers;  // for the boxes in order; IDOK when empty
    std::vector<WizardAction> actions;
    bool dialogVisibleAtAction = true;
    std::vector<std::pair<UINT, DWORD>> restarts;
    std::function<void(CDialog *)> script;
    std::function<void(CDialog *, const Box &)> onBox;
    CDialog *running = nullptr;
};
Record g_rec;

int BoxHook(HWND owner, const char *text, const char *caption, UINT type) {
    Box b;
    b.owner = owner;
    b.text = text ? text : "";
    b.defaultCaption = caption == nullptr;
    b.caption = caption ? caption : "";
    b.type = type;
    if (CDialog *dlg = g_rec.running) {
        if (dlg->m_hWnd) {
            HWND bar = dlg->GetDlgItem(IDC_CREATE_PROGRESS);
            b.progress = static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0));
            b.progressVisible = (GetWindowLongA(bar, GWL_STYLE) & WS_VISIBLE) != 0;
            b.createEnabled = IsWindowEnabled(dlg->GetDlgItem(IDOK)) != 0;
            b.cancelEnabled = IsWindowEnabled(dlg->GetDlgItem(IDCANCEL)) != 0;
        }
        if (g_rec.onBox) g_rec.onBox(dlg, b);
    }
    g_rec.boxes.push_back(b);
    if (g_rec.answers.empty()) return IDOK;
    int a = g_rec.answers.front();
    g_rec.answers.pop_front();
    return a;
}

void ModalHook(CDialog *dlg) {
    if (g_rec.script) g_rec.script(dlg);
}

void RecordAction(WizardAction action) {
    g_rec.actions.push_back(action);
    g_rec.dialogVisibleAtAction = g_rec.running && g_rec.running->m_hWnd && IsWindowVisible(g_rec.running->m_hWnd);
}

BOOL RecordRestart(UINT flags, DWORD reason) {
    g_rec.restarts.emplace_back(flags, reason);
    return TRUE;
}

void NoPause(DWORD) {}

void Click(CDialog *dlg, int id) {
    PostMessageA(dlg->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(dlg->GetDlgItem(id)));
}
// A check box clicked as the user clicks it: it toggles and tells the dialog.
void Toggle(CDialog *dlg, int id) { SendMessageA(dlg->GetDlgItem(id), BM_CLICK, 0, 0); }
void SetText(CDialog *dlg, int id, const std::string &text) { SetDlgItemTextA(dlg->m_hWnd, id, text.c_str()); }
std::string Text(CDialog *dlg, int id) { return dlg->GetDlgItemText(id); }
bool Enabled(CDialog *dlg, int id) { return IsWindowEnabled(dlg->GetDlgItem(id)) != 0; }
int CurSel(CDialog *dlg, int id) { return static_cast<int>(SendMessageA(dlg->GetDlgItem(id), CB_GETCURSEL, 0, 0)); }
void Select(CDialog *dlg, int id, int index) {
    SendMessageA(dlg->GetDlgItem(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}
std::vector<std::string> Items(CDialog *dlg, int id) {
    std::vector<std::string> items;
    HWND list = dlg->GetDlgItem(id);
    int n = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char buf[256] = {0};
        SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        items.push_back(buf);
    }
    return items;
}
// The form as a user fills it for a GPRS phone: APN "internet", the first
// model, user name and password, the password saved.
void FillForm(CDialog *dlg) {
    Toggle(dlg, IDC_ENABLE_APN);
    SetText(dlg, IDC_APN_NAME, "internet");
    Select(dlg, IDC_MODEL_LIST, 0);
    SetText(dlg, IDC_USER_NAME, "gprs");
    SetText(dlg, IDC_PASSWORD, "secret");
    Toggle(dlg, IDC_SAVE_PASSWORD);
}
// Types characters into an edit as the keyboard does.
void TypeInto(CDialog *dlg, int id, const std::string &chars) {
    HWND edit = dlg->GetDlgItem(id);
    for (char c : chars) {
        UINT scan = MapVirtualKeyA(static_cast<UINT>(VkKeyScanA(c) & 0xFF), 0);
        SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), static_cast<LPARAM>((scan << 16) | 1));
    }
}
// Types characters into the dial number.
void Type(CDialog *dlg, const std::string &chars) { TypeInto(dlg, IDC_TEL_NUMBER, chars); }
// Pastes a text into an edit through the clipboard; false when the
// clipboard could not be had.
bool PasteInto(CDialog *dlg, int id, const std::string &text) {
    if (!OpenClipboard(dlg->m_hWnd)) return false;
    EmptyClipboard();
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(mem), text.c_str(), text.size() + 1);
    GlobalUnlock(mem);
    SetClipboardData(CF_TEXT, mem);
    CloseClipboard();
    SendMessageA(dlg->GetDlgItem(id), WM_PASTE, 0, 0);
    return true;
}

const char kModelIni[] =
    "[PhoneList]\r\n0=Qtest Phone\r\n1=Qtest Bare Phone\r\n2=Qtest Slow Phone\r\n"
    "[Qtest Phone]\r\nInfName=%INF%\r\nCmdDelimitor=;\r\nCmdTerminator=\r\n"
    "CmdContSet=+CGDCONT=1,\"IP\",\"%s\"\r\nPortSpeed=115200\r\n"
    "[Qtest Slow Phone]\r\nInfName=%INF%\r\nCmdDelimitor=<cr>\r\nCmdContSet=+CGDCONT=2,\"IP\",\"%s\"\r\n"
    "PortSpeed=57600\r\n"
    "[ComSet]\r\nSerial=\r\nBlueTooth=\r\nIrDA=\r\n";

class CreateDlgTest : public qt_wiz::DeviceTreeTest {
protected:
    void SetUp() override {
        DeviceTreeTest::SetUp();
        ASSERT_TRUE(m_ras.ok());
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        g_rec = Record();
        m_entry = "Qtest Create " + std::to_string(GetCurrentProcessId());
        CleanRegistry();
        qt_wiz::WriteText(HKEY_CURRENT_USER, kConnNameKeyPath, "GprsConnName", m_entry);
        m_desktop = rastest::DesktopDir();
        CreateDirectoryA(m_desktop.c_str(), nullptr);
        m_conns = wiztest::MakeScratchDir("conns");
        wiztest::WriteFileText(m_conns + "\\" + m_entry, "connection");
        m_folders.reset(new rastest::ConnectionFolderScope(m_conns));
        WriteModelFile(kModelIni);
        std::memset(&WizardSettings, 0, sizeof WizardSettings);
        m_system = WizardSystem_get();
        wiztest::EditSystem([&](WizardSystem &s) {
            s.modalShown = ModalHook;
            s.messageBox = BoxHook;
            s.runAction = RecordAction;
            s.requestRestart = RecordRestart;
            s.workerPause = NoPause;
        });
    }
    void TearDown() override {
        WizardSystem_set(&m_system);
        m_folders.reset();
        DeleteFileA(Link().c_str());
        wiztest::RemoveTree(m_conns);
        CleanRegistry();
        std::memset(&WizardSettings, 0, sizeof WizardSettings);
        delete g_pActiveJob;
        g_pActiveJob = nullptr;
        g_rec = Record();
        CoUninitialize();
        DeviceTreeTest::TearDown();
    }
    static void CleanRegistry() {
        qt_wiz::DeleteTree(HKEY_CURRENT_USER, kInstalledConnKeyPath);
        qt_wiz::DeleteTree(HKEY_CURRENT_USER, kResumeKeyPath);
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKeyPath, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, kAutoStartValue);
            RegCloseKey(key);
        }
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kConnNameKeyPath, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, "GprsConnName");
            RegCloseKey(key);
        }
    }
    void WriteModelFile(std::string text) {
        std::string inf = qt_wiz::DataFile("qtmodem.inf");
        for (size_t at; (at = text.find("%INF%")) != std::string::npos;) text.replace(at, 5, inf);
        CreateDirectoryA((m_cwd.path() + "\\ini").c_str(), nullptr);
        m_cwd.Write("ini\\mdmSet.ini", text);
    }
    static bool HasAutoStart() { return wiztest::RegHasValue(HKEY_LOCAL_MACHINE, kRunKeyPath, kAutoStartValue); }
    static bool HasRecord() { return wiztest::RegHasKey(HKEY_CURRENT_USER, kResumeKeyPath); }
    std::string Link() const { return m_desktop + "\\" + m_entry + ".lnk"; }
    std::string Book(const char *key) const { return BookValue(m_fake.Dir(), m_entry, key); }
    std::string Slot(int i) const {
        return qt_wiz::ReadText(HKEY_CURRENT_USER, kInstalledConnKeyPath, ("Connection" + std::to_string(i)).c_str());
    }

    // A present COM port and, unless modem is null, the phone's modem on it.
    std::string AddPortWithModem(const char *port, const char *modem) {
        std::string friendly = std::string("Qtest Serial (") + port + ")";
        AddPort(friendly.c_str(), nullptr);
        return modem ? AddPhoneModem(modem, port) : std::string();
    }

    // Runs the dialog as the program runs an action's dialog.
    INT_PTR Run(CCreateConnDlg &dlg) {
        g_rec.running = &dlg;
        m_app.m_pMainWnd = &dlg;
        INT_PTR r = dlg.DoModal();
        if (m_app.m_pMainWnd == &dlg) m_app.m_pMainWnd = nullptr;
        g_rec.running = nullptr;
        // The program's message loop would end now.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        return r;
    }

    // Saves a shot of the dialog for the eye (build/<dir>/screenshots).
    static void Shot(CDialog *dlg, const char *name) {
        std::string dir = wiztest::BinDir() + "\\..\\screenshots";
        CreateDirectoryA(dir.c_str(), nullptr);
        wiztest::SaveWindowShot(dlg->m_hWnd, dir + "\\create-" + name + ".bmp");
    }
    static void ExpectTextsFit(CDialog *dlg) {
        std::vector<std::string> misfits = wiztest::TextsThatDoNotFit(dlg->m_hWnd);
        EXPECT_TRUE(misfits.empty()) << ::testing::PrintToString(misfits);
    }

    void UseTestLanguage() {
        wiztest::LoaderSetup setup;
        setup.facetry = true;
        wiztest::InstallLoader(setup);
        delete m_app.m_pLangMng;
        m_app.m_pLangMng = new CLangMng();
        wiztest::RemoveLoader();
        ASSERT_TRUE(m_app.m_pLangMng->IsLoaded());
    }

    qt_wiz::ScopedTempCwd m_cwd;
    wiztest::FakeRasSandbox m_fake;
    rastest::BoundRasApi m_ras;
    rastest::VersionScope m_version{wiztest::TestedVersion(&rastest::kWinXp)};
    std::unique_ptr<rastest::ConnectionFolderScope> m_folders;
    // The system table as it stood before the hooks of the case.
    WizardSystem m_system{};
    CWizardApp m_app;
    std::string m_entry, m_desktop, m_conns;
};

// ---- the empty form ----

struct View {
    std::string caption, portLabel, dial, apn, user, password;
    std::vector<std::string> ports, models;
    int portSel = -2, modelSel = -2;
    bool apnCheck = true, saveCheck = true;
    bool enabled[8] = {};
    bool progressVisible = true, defaultButtonVisible = true;
    int progress = -1;
    std::string createText, cancelText;
    LOGFONTA listFont{};
};

const int kInputIds[8] = {IDC_ENABLE_APN, IDC_APN_NAME,  IDC_MODEL_LIST,    IDC_USER_NAME,
                          IDC_TEL_NUMBER, IDC_PASSWORD, IDC_SAVE_PASSWORD, IDOK};

View ReadView(CDialog *dlg) {
    View v;
    v.caption = dlg->GetWindowText();
    v.portLabel = Text(dlg, IDC_LABEL_PORT);
    v.dial = Text(dlg, IDC_TEL_NUMBER);
    v.apn = Text(dlg, IDC_APN_NAME);
    v.user = Text(dlg, IDC_USER_NAME);
    v.password = Text(dlg, IDC_PASSWORD);
    v.ports = Items(dlg, IDC_PORT_LIST);
    v.models = Items(dlg, IDC_MODEL_LIST);
    v.portSel = CurSel(dlg, IDC_PORT_LIST);
    v.modelSel = CurSel(dlg, IDC_MODEL_LIST);
    v.apnCheck = SendMessageA(dlg->GetDlgItem(IDC_ENABLE_APN), BM_GETCHECK, 0, 0) == BST_CHECKED;
    v.saveCheck = SendMessageA(dlg->GetDlgItem(IDC_SAVE_PASSWORD), BM_GETCHECK, 0, 0) == BST_CHECKED;
    for (int i = 0; i < 8; ++i) v.enabled[i] = Enabled(dlg, kInputIds[i]);
    v.progressVisible = IsWindowVisible(dlg->GetDlgItem(IDC_CREATE_PROGRESS)) != 0;
    v.defaultButtonVisible = IsWindowVisible(dlg->GetDlgItem(IDC_ENTER_KEY)) != 0;
    v.progress = static_cast<int>(SendMessageA(dlg->GetDlgItem(IDC_CREATE_PROGRESS), PBM_GETPOS, 0, 0));
    v.createText = Text(dlg, IDOK);
    v.cancelText = Text(dlg, IDCANCEL);
    HFONT f = reinterpret_cast<HFONT>(SendMessageA(dlg->GetDlgItem(IDC_PORT_LIST), WM_GETFONT, 0, 0));
    if (f) GetObjectA(f, sizeof v.listFont, &v.listFont);
    return v;
}

TEST_F(CreateDlgTest, EmptyFormListsThePortsWithTheFirstSelectedAndNoModel) {
    AddPortWithModem("COM5", nullptr);
    AddPortWithModem("COM3", nullptr);
    View v;
    g_rec.script = [&](CDialog *dlg) {
        v = ReadView(dlg);
        ExpectTextsFit(dlg);
        Shot(dlg, "empty");
        Click(dlg, IDCANCEL);
    };
    CCreateConnDlg dlg(0, nullptr);
    EXPECT_EQ(Run(dlg), IDCANCEL);
    EXPECT_EQ(v.caption, "Create Dialup Connection");
    EXPECT_EQ(v.portLabel, "Port:");
    EXPECT_EQ(v.ports, (std::vector<std::string>{"COM3", "COM5"}));  // sorted
    EXPECT_EQ(v.portSel, 0);
    EXPECT_EQ(v.models, (std::vector<std::string>{"Qtest Phone", "Qtest Bare Phone", "Qtest Slow Phone"}));
    EXPECT_EQ(v.modelSel, -1);
    EXPECT_EQ(v.dial, "*99#");
    EXPECT_FALSE(v.apnCheck);
    EXPECT_FALSE(v.saveCheck);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(v.enabled[i], kInputIds[i] != IDC_APN_NAME) << kInputIds[i];
    EXPECT_FALSE(v.progressVisible);
    EXPECT_FALSE(v.defaultButtonVisible);
    EXPECT_EQ(v.progress, 0);
    EXPECT_EQ(v.createText, "Create");
    EXPECT_EQ(v.cancelText, "Cancel");
    EXPECT_EQ(v.listFont.lfHeight, -MulDiv(9, GetDeviceCaps(GetDC(nullptr), LOGPIXELSY), 72));
    EXPECT_STREQ(v.listFont.lfFaceName, "Arial");
    EXPECT_EQ(dlg.m_strEntryName, m_entry);
    EXPECT_TRUE(g_rec.boxes.empty());
    EXPECT_TRUE(g_rec.actions.empty());
    EXPECT_EQ(g_pActiveJob, nullptr);
}

TEST_F(CreateDlgTest, WithoutAConnectionNameTheEntryIsTheQuintelConnection) {
    CleanRegistry();
    AddPortWithModem("COM3", nullptr);
    g_rec.script = [](CDialog *dlg) { Click(dlg, IDCANCEL); };
    CCreateConnDlg dlg(0, nullptr);
    Run(dlg);
    EXPECT_EQ(dlg.m_strEntryName, "Quintel Connection");
}

TEST_F(CreateDlgTest, ApnSwitchSetsTheDialNumberAndAnEmptyNumberDisablesCreate) {
    AddPortWithModem("COM3", nullptr);
    struct Seen {
        std::string dial;
        bool apnEdit, create;
    };
    std::vector<Seen> seen;
    g_rec.script = [&](CDialog *dlg) {
        auto look = [&] {
            seen.push_back({Text(dlg, IDC_TEL_NUMBER), Enabled(dlg, IDC_APN_NAME), Enabled(dlg, IDOK)});
        };
        SetText(dlg, IDC_TEL_NUMBER, "0800123");
        Toggle(dlg, IDC_ENABLE_APN);
        look();
        SetText(dlg, IDC_TEL_NUMBER, "0800123");
        Toggle(dlg, IDC_ENABLE_APN);
        look();
        SetText(dlg, IDC_TEL_NUMBER, "");
        look();
        Type(dlg, "x");  // dropped: still empty
        look();
        Type(dlg, "5");
        look();
        Click(dlg, IDCANCEL);
    };
    CCreateConnDlg dlg(0, nullptr);
    Run(dlg);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].dial, "*99***1#");
    EXPECT_TRUE(seen[0].apnEdit);
    EXPECT_EQ(seen[1].dial, "*99#");
    EXPECT_FALSE(seen[1].apnEdit);
    EXPECT_EQ(seen[2].dial, "");
    EXPECT_FALSE(seen[2].create);
    EXPECT_EQ(seen[3].dial, "");
    EXPECT_FALSE(seen[3].create);
    EXPECT_EQ(seen[4].dial, "5");
    EXPECT_TRUE(seen[4].create);
}

TEST_F(CreateDlgTest, TheDialNumberTakesOnlyDialCharactersTypedOrPasted) {
    AddPortWithModem("COM3", nullptr);
    std::string typed, pasted, limited;
    g_rec.script = [&](CDialog *dlg) {
        SetText(dlg, IDC_TEL_NUMBER, "");
        Type(dlg, "+49 (171) 555-e*#,!@PTW;x");
        typed = Text(dlg, IDC_TEL_NUMBER);
        SetText(dlg, IDC_TEL_NUMBER, "");
        HWND edit = dlg->GetDlgItem(IDC_TEL_NUMBER);
        const char clip[] = "*99#\"; ATH";
        if (OpenClipboard(dlg->m_hWnd)) {
            EmptyClipboard();
            HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, sizeof clip);
            std::memcpy(GlobalLock(mem), clip, sizeof clip);
            GlobalUnlock(mem);
            SetClipboardData(CF_TEXT, mem);
            CloseClipboard();
            SendMessageA(edit, WM_PASTE, 0, 0);
            pasted = Text(dlg, IDC_TEL_NUMBER);
        }
        SetText(dlg, IDC_TEL_NUMBER, "");
        Type(dlg, std::string(80, '1'));
        limited = Text(dlg, IDC_TEL_NUMBER);
        Click(dlg, IDCANCEL);
    };
    CCreateConnDlg dlg(0, nullptr);
    Run(dlg);
    EXPECT_EQ(typed, "+49171555*#,!@PTW");
    if (!pasted.empty()) {
        EXPECT_EQ(pasted, "*99#AT");
    }
    EXPECT_EQ(limited, std::string(kFormTextLimit, '1'));
}

TEST_F(CreateDlgTest, TheApnTakesOnlyApnCharactersTypedOrPastedAndTheModemGetsWhatItShows) {
    std::string modem = AddPortWithModem("COM3", kModem);
    const struct {
        const char *input;
        bool paste;
        const char *shown;
    } rows[] = {
        {"inet\";+CFUN=0;\"x", false, "inetCFUN0x"},
        {"inet\";+CFUN=0;\"x", true, "inetCFUN0x"},
        {"web.vodafone.de; ATH", true, "web.vodafone.deATH"},
        {"my apn_1, \xE4", false, "myapn1"},
        // Near misses: every character an access point name may hold.
        {"internet.t-mobile", false, "internet.t-mobile"},
        {"Web-1.Example.NET", true, "Web-1.Example.NET"},
    };
    for (const auto &r : rows) {
        g_rec = Record();
        std::string shown, atResult;
        bool pasted = true;
        g_rec.script = [&](CDialog *dlg) {
            Toggle(dlg, IDC_ENABLE_APN);
            Select(dlg, IDC_MODEL_LIST, 0);
            if (r.paste)
                pasted = PasteInto(dlg, IDC_APN_NAME, r.input);
            else
                TypeInto(dlg, IDC_APN_NAME, r.input);
            shown = Text(dlg, IDC_APN_NAME);
            if (!r.paste && std::strchr(r.input, ';')) Shot(dlg, "apn-typed");
            Click(dlg, IDOK);
        };
        g_rec.onBox = [&](CDialog *dlg, const Box &) { atResult = Text(dlg, IDC_APN_NAME); };
        CCreateConnDlg dlg(0, nullptr);
        EXPECT_EQ(Run(dlg), IDOK) << r.input;
        if (!pasted) continue;  // no clipboard on this display
        EXPECT_EQ(shown, r.shown) << r.input;
        ASSERT_EQ(g_rec.boxes.size(), 1u) << r.input;
        EXPECT_EQ(g_rec.boxes[0].text, kSuccess);
        // What the edit showed is what the modem and the resume record got.
        EXPECT_EQ(atResult, r.shown) << r.input;
        EXPECT_EQ(DriverText(modem, "UserInit"), std::string("AT+CGDCONT=1,\"IP\",\"") + r.shown + "\"") << r.input;
        EXPECT_STREQ(WizardSettings.APNName, r.shown);
    }
}

TEST_F(CreateDlgTest, EnterMovesToTheNextControlAndOnCreateStartsTheCreation) {
    AddPortWithModem("COM3", kModem);
    HWND focusAfterEnter = nullptr, apnEdit = nullptr, next = nullptr;
    g_rec.script = [&](CDialog *dlg) {
        Toggle(dlg, IDC_ENABLE_APN);
        apnEdit = dlg->GetDlgItem(IDC_APN_NAME);
        SetFocus(apnEdit);
        next = GetNextDlgTabItem(dlg->m_hWnd, apnEdit, FALSE);
        SendMessageA(dlg->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_ENTER_KEY, BN_CLICKED), 0);
        // The focus moves by a posted request.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessageA(dlg->m_hWnd, &msg)) DispatchMessageA(&msg);
        }
        focusAfterEnter = GetFocus();
        SetFocus(dlg->GetDlgItem(IDOK));
        SendMessageA(dlg->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_ENTER_KEY, BN_CLICKED), 0);
    };
    CCreateConnDlg dlg(0, nullptr);
    EXPECT_EQ(Run(dlg), IDOK);
    EXPECT_NE(apnEdit, next);
    EXPECT_EQ(focusAfterEnter, next);
    ASSERT_EQ(g_rec.boxes.size(), 1u);
    EXPECT_EQ(g_rec.boxes[0].text, kSuccess);
}

// ---- whole creations ----

TEST_F(CreateDlgTest, PortCreationFromTheFilledFormToAWorkingEntry) {
    std::string modem = AddPortWithModem("COM3", kModem);
    Box atResult;
    g_rec.script = [&](CDialog *dlg) {
        FillForm(dlg);
        ExpectTextsFit(dlg);
        Shot(dlg, "filled");
        Click(dlg, IDOK);
    };
    g_rec.onBox = [&](CDialog *dlg, const Box &b) {
        atResult = b;
        Shot(dlg, "result");
    };
    CCreateConnDlg dlg(0, nullptr);
    EXPECT_EQ(Run(dlg), IDOK);

    // The result box, over the dialog with its bar full.
    ASSERT_EQ(g_rec.boxes.size(), 1u);
    const Box &b = g_rec.boxes[0];
    EXPECT_EQ(b.text, kSuccess);
    EXPECT_EQ(b.owner, dlg.m_hWnd ? dlg.m_hWnd : b.owner);
    EXPECT_NE(b.owner, nullptr);
    EXPECT_EQ(b.caption, m_app.m_pszAppName);
    EXPECT_EQ(b.type, static_cast<UINT>(MB_ICONINFORMATION | MB_OK));
    EXPECT_EQ(atResult.progress, 300);
    EXPECT_TRUE(atResult.progressVisible);
    EXPECT_FALSE(atResult.createEnabled);
    EXPECT_FALSE(atResult.cancelEnabled);
    // Then the dial-up dialog, with the Create dialog hidden.
    EXPECT_EQ(g_rec.actions, (std::vector<WizardAction>{WizardAction::Dialup}));
    EXPECT_FALSE(g_rec.dialogVisibleAtAction);
    EXPECT_EQ(g_pActiveJob, nullptr);

    // The modem: the init command and the model's speed.
    EXPECT_EQ(DriverText(modem, "UserInit"), "AT+CGDCONT=1,\"IP\",\"internet\"");
    EXPECT_EQ(DriverDcb(modem), Dcb(115200));
    // The phone-book entry.
    EXPECT_EQ(BookNames(m_fake.Dir()), (std::vector<std::string>{m_entry}));
    EXPECT_EQ(Book("PhoneNumber"), "*99***1#");
    EXPECT_EQ(Book("DeviceType"), "modem");
    EXPECT_EQ(Book("DeviceName"), kModem);
    EXPECT_EQ(Book("UserName"), "gprs");
    EXPECT_EQ(Book("Password"), "secret");
    // The shortcut and the installed-connection list.
    EXPECT_NE(GetFileAttributesA(Link().c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Slot(0), m_entry);
    // The form kept for a resume, in memory only.
    EXPECT_STREQ(WizardSettings.Port, "COM3");
    EXPECT_EQ(WizardSettings.SelAPN, 1);
    EXPECT_STREQ(WizardSettings.APNName, "internet");
    EXPECT_STREQ(WizardSettings.ModelName, "Qtest Phone");
    EXPECT_STREQ(WizardSettings.TelName, "*99***1#");
    EXPECT_STREQ(WizardSettings.UserName, "gprs");
    EXPECT_STREQ(WizardSettings.userPsw, "secret");
    EXPECT_EQ(WizardSettings.SavePsw, 1);
    EXPECT_FALSE(HasRecord());
    EXPECT_FALSE(HasAutoStart());
}

TEST_F(CreateDlgTest, ModemCreationUsesTheChosenModemAndKeepsNoResumeRecord) {
    std::string other = AddPortWithModem("COM4", "Qtest Other Modem");
    std::string modem = AddPortWithModem("COM3", kModem);
    std::vector<std::string> listed;
    std::string label;
    g_rec.script = [&](CDialog *dlg) {
        listed = Items(dlg, IDC_PORT_LIST);
        label = Text(dlg, IDC_LABEL_PORT);
        ExpectTextsFit(dlg);
        int i = static_cast<int>(SendMessageA(dlg->GetDlgItem(IDC_PORT_LIST), CB_FINDSTRINGEXACT,
                                              static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(kModem)));
        Select(dlg, IDC_PORT_LIST, i);
        Select(dlg, IDC_MODEL_LIST, 2);
        SetText(dlg, IDC_TEL_NUMBER, "*99***2#");
        SetText(dlg, IDC_USER_NAME, "web");
        SetText(dlg, IDC_PASSWORD, "pw");
        Click(dlg, IDOK);
    };
    CCreateConnDlg dlg(1, nullptr);
    EXPECT_EQ(Run(dlg), IDOK);
    EXPECT_EQ(label, "Modem:");
    EXPECT_EQ(listed, (std::vector<std::string>{"Qtest Other Modem", kModem}));
    ASSERT_EQ(g_rec.boxes.size(), 1u);
    EXPECT_EQ(g_rec.boxes[0].text, kSuccess);
    // Without an APN the init command is empty, which clears the old one;
    // the model's speed is written all the same.
    EXPECT_EQ(DriverText(modem, "UserInit"), "");
    EXPECT_EQ(DriverDcb(modem), Dcb(57600));
    EXPECT_EQ(DriverText(other, "UserInit"), "AT+OLD");
    EXPECT_EQ(Book("DeviceName"), kModem);
    EXPECT_EQ(Book("PhoneNumber"), "*99***2#");
    EXPECT_EQ(Book("Password"), "") << "not saved";
    EXPECT_EQ(Slot(0), m_entry);
    // Only a port creation keeps the form for a resume.
    EXPECT_STREQ(WizardSettings.Port, "");
    EXPECT_STREQ(WizardSettings.TelName, "");
    EXPECT_EQ(g_rec.actions, (std::vector<WizardAction>{WizardAction::Dialup}));
}

TEST_F(CreateDlgTest, ACreationReplacesTheEntryOfTheSameName) {
    AddPortWithModem("COM3", kModem);
    m_fake.AddEntry(m_entry, "*88#");
    m_fake.AddEntry("Qtest Neighbour", "*77#");
    g_rec.script = [](CDialog *dlg) { Click(dlg, IDOK); };
    CCreateConnDlg dlg(0, nullptr);
    EXPECT_EQ(Run(dlg), IDOK);
    std::vector<std::string> names = BookNames(m_fake.Dir());
    EXPECT_EQ(std::count(names.begin(), names.end(), m_entry), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string("Qtest Neighbour")), 1);
    EXPECT_EQ(Book("PhoneNumber"), "*99#");
    EXPECT_NE(m_fake.CallLog().find("RasDeleteEntryA"), std::string::npos);
}

TEST_F(CreateDlgTest, AModelWithoutSettingsAndAnEmptyApnUseTheDefaults) {
    std::string modem = AddPortWithModem("COM3", kModem);
    g_rec.script = [](CDialog *dlg) {
        Toggle(dlg, IDC_ENABLE_APN);  // APN enabled, left empty
        Select(dlg, IDC_MODEL_LIST, 1);
        Click(dlg, IDOK);
    };
    CCreateConnDlg dlg(0, nullptr);
    EXPECT_EQ(Run(dlg), IDOK);
    EXPECT_EQ(DriverText(modem, "UserInit"), "AT+CGDCONT=1,\"IP\",\"\"");
    EXPECT_EQ(DriverDcb(modem), Dcb(9600)) << "no speed: the modem's stays";
    EXPECT_STREQ(WizardSettings.ModelName, "Qtest Bare Phone");
    EXPECT_EQ(WizardSettings.SelAPN, 1);
    EXPECT_STREQ(WizardSettings.APNName, "");
}

TEST_F(CreateDlgTest, WithoutAModelFileTheModelListIsEmptyAndTheDefaultsApply) {
    DeleteFileA((m_cwd.path() + "\\ini\\mdmSet.ini").c_str());
    std::string modem = AddPortWithModem("COM3", kModem);
    std::vector<std::string> models{"<unread>"};
    g_rec.script = [&](CDialog *dlg) {
        models = Items(dlg, IDC_MODEL_LIST);
        Toggle(dlg, IDC_ENABLE_APN);
        SetText(dlg, IDC_APN_NAME, "web");
        Click(dlg, IDOK);
    };
    CCreateConnDlg dlg(0, nullptr);
    EXPECT_EQ(Run(dlg), IDOK);
    EXPECT_TRUE(models.empty());
    EXPECT_EQ(DriverText(modem, "UserInit"), "AT+CGDCONT=1,\"IP\",\"web\"");
    EXPECT_STREQ(WizardSettings.ModelName, "");
}

TEST_F(CreateDlgTest, CharactersOutsideTheFiltersNeverReachTheModemOrThePhoneBook) {
    std::string modem = AddPortWithModem("COM3", kModem);
    g_rec.script = [](CDialog *dlg) {
        Toggle(dlg, IDC_ENABLE_APN);
        Select(dlg, IDC_MODEL_LIST, 0);
        // Set as a program (or a paste into the plain APN edit) sets them,
        // past the keyboard filter and the length limit.
        SetText(dlg, IDC_APN_NAME, "inter\"net\";+CFUN=0;+CGDCONT=9,\"IP\",\"evil");
        SetText(dlg, IDC_TEL_NUMBER, "*99#;ATH\r\n" + std::string(100, '7'));
        Click(dlg, IDOK);
    };
    std::string apnShown, dialShown;
    g_rec.onBox = [&](CDialog *dlg, const Box &) {
        apnShown = Text(dlg, IDC_APN_NAME);
        dialShown = Text(dlg, IDC_TEL_NUMBER);
    };
    CCreateConnDlg dlg(0, nullptr);
    EXPECT_EQ(Run(dlg), IDOK);
    EXPECT_EQ(DriverText(modem, "UserInit"), "AT+CGDCONT=1,\"IP\",\"internetCFUN0CGDCONT9IPevil\"");
    std::string dial = "*99#AT" + std::string(100, '7');
    dial.resize(kFormTextLimit);
    // The edits show what went on.
    EXPECT_EQ(apnShown, "internetCFUN0CGDCONT9IPevil");
    EXPECT_EQ(dialShown, dial);
    EXPECT_EQ(Book("PhoneNumber"), dial);
    EXPECT_STREQ(WizardSettings.TelName, dial.c_str());
    EXPECT_STREQ(WizardSettings.APNName, "internetCFUN0CGDCONT9IPevil");
}

TEST_F(CreateDlgTest, APortGoneBeforeCreateIsReportedAndNothingIsCreated) {
    const struct {
        const char *name;
        bool modem;
        bool unplug;
    } rows[] = {
        {"gone-with-modem", true, true},
        {"gone-without-modem", false, true},
        // Near miss: the port stays.
        {"stays", true, false},
    };
    AddPortWithModem("COM2", "Qtest Modem Two");
    for (const auto &r : rows) {
        g_rec = Record();
        std::memset(&WizardSettings, 0, sizeof WizardSettings);
        qt_wiz::ScopedWineSetupApi wine;
        const std::vector<std::string> othersModems = NewModems();
        std::string portId = AddPort("Qtest Serial (COM6)", nullptr);
        // Each row leaves only COM2 and its modem behind.
        std::shared_ptr<void> rowDevices(nullptr, [&, portId](void *) {
            for (const std::string &id : NewModems())
                if (std::find(othersModems.begin(), othersModems.end(), id) == othersModems.end()) RemoveDevice(id);
            RemoveDevice(portId);
        });
        std::string modem = r.modem ? AddPhoneModem(kModem, "COM6") : std::string();
        const std::vector<std::string> modemsBefore = NewModems();
        bool endedAtBox = true;
        View afterBox;
        g_rec.script = [&](CDialog *dlg) {
            FillForm(dlg);
            Select(dlg, IDC_PORT_LIST, 1);  // COM6
            if (r.unplug) RemoveDevice(portId);
            Click(dlg, IDOK);
            if (!r.unplug) return;
            // The form is still open after the box: the user may cancel.
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (!IsDialogMessageA(dlg->m_hWnd, &msg)) DispatchMessageA(&msg);
            }
            endedAtBox = static_cast<CCreateConnDlg *>(dlg)->IsEnded();
            afterBox = ReadView(dlg);
            Click(dlg, IDCANCEL);
        };
        g_rec.onBox = [&](CDialog *dlg, const Box &) {
            if (r.unplug) Shot(dlg, "port-gone");
        };
        CCreateConnDlg dlg(0, nullptr);
        INT_PTR result = Run(dlg);
        if (!r.unplug) {
            EXPECT_EQ(result, IDOK);
            ASSERT_EQ(g_rec.boxes.size(), 1u);
            EXPECT_EQ(g_rec.boxes[0].text, kSuccess);
            EXPECT_EQ(Book("DeviceName"), kModem);
            EXPECT_STREQ(WizardSettings.Port, "COM6");
            continue;
        }
        EXPECT_EQ(result, IDCANCEL) << r.name;
        ASSERT_EQ(g_rec.boxes.size(), 1u) << r.name;
        EXPECT_EQ(g_rec.boxes[0].text, "No Port Founded!");
        EXPECT_EQ(g_rec.boxes[0].owner, dlg.m_hWnd ? dlg.m_hWnd : g_rec.boxes[0].owner);
        EXPECT_NE(g_rec.boxes[0].owner, nullptr);
        EXPECT_TRUE(g_rec.boxes[0].createEnabled) << "asked before the creation state";
        EXPECT_FALSE(g_rec.boxes[0].progressVisible);
        EXPECT_FALSE(endedAtBox) << r.name;
        EXPECT_EQ(afterBox.dial, "*99***1#");
        EXPECT_EQ(afterBox.apn, "internet");
        EXPECT_TRUE(afterBox.enabled[7]) << "Create";
        // No restart question, no modem installed, no entry, nothing kept.
        EXPECT_TRUE(g_rec.restarts.empty()) << r.name;
        EXPECT_EQ(NewModems(), modemsBefore) << r.name;
        EXPECT_TRUE(BookNames(m_fake.Dir()).empty()) << r.name;
        EXPECT_EQ(g_pActiveJob, nullptr);
        EXPECT_STREQ(WizardSettings.Port, "");
        EXPECT_FALSE(HasRecord());
        EXPECT_FALSE(HasAutoStart());
        if (r.modem) {
            EXPECT_EQ(DriverText(modem, "UserInit"), "AT+OLD") << "the modem is left alone";
        }
    }
}

// ---- the entry name ----

TEST_F(CreateDlgTest, AnEntryNameIsKeptToWhatRemoveConnectionsCanOffer) {
    const std::string base = m_entry + " ";
    const struct {
        size_t length;  // of "GprsConnName"
        size_t created;
    } rows[] = {
        {200, 127},
        {128, 127},
        {258, 127},  // the longest name that is read at all
        // Near misses: names that fit.
        {127, 127},
        {base.size() + 1, base.size() + 1},
    };
    AddPortWithModem("COM3", kModem);
    for (const auto &r : rows) {
        g_rec = Record();
        std::string name = base + std::string(r.length - base.size(), 'L');
        std::string created = name.substr(0, r.created);
        qt_wiz::WriteText(HKEY_CURRENT_USER, kConnNameKeyPath, "GprsConnName", name);
        wiztest::WriteFileText(m_conns + "\\" + created, "connection");
        std::string link = m_desktop + "\\" + created + ".lnk";
        std::vector<std::string> offered;
        g_rec.script = [&](CDialog *dlg) {
            if (dynamic_cast<CRemoveConnDlg *>(dlg)) {
                offered = wiztest::ListViewItems(dlg->GetDlgItem(IDC_REMOVE_LIST));
                Click(dlg, IDC_CHECK_ALL);
                Click(dlg, IDOK);
                return;
            }
            Click(dlg, IDOK);
        };
        CCreateConnDlg dlg(0, nullptr);
        EXPECT_EQ(Run(dlg), IDOK);
        EXPECT_EQ(dlg.m_strEntryName, created) << r.length;
        ASSERT_EQ(g_rec.boxes.size(), 1u);
        EXPECT_EQ(g_rec.boxes[0].text, kSuccess);
        EXPECT_EQ(BookNames(m_fake.Dir()), (std::vector<std::string>{created})) << r.length;
        EXPECT_EQ(Slot(0), created) << r.length;
        EXPECT_NE(GetFileAttributesA(link.c_str()), INVALID_FILE_ATTRIBUTES) << r.length;

        // Remove Connections offers it and removes it with its shortcut.
        CRemoveConnDlg remove;
        g_rec.running = &remove;
        EXPECT_EQ(remove.DoModal(), IDOK);
        g_rec.running = nullptr;
        EXPECT_EQ(offered, (std::vector<std::string>{created})) << r.length;
        EXPECT_TRUE(BookNames(m_fake.Dir()).empty()) << r.length;
        EXPECT_EQ(GetFileAttributesA(link.c_str()), INVALID_FILE_ATTRIBUTES) << r.length;
        DeleteFileA((m_conns + "\\" + created).c_str());
        qt_wiz::DeleteTree(HKEY_CURRENT_USER, kInstalledConnKeyPath);
    }
}

// ---- restart and resume ----

TEST_F(CreateDlgTest, NoModemAsksForARestartAndYesRequestsItThenTheStartupResumes) {
    qt_wiz::ScopedWineSetupApi wine;
    WriteModelFile("[PhoneList]\r\n0=Qtest Lost Phone\r\n[Qtest Lost Phone]\r\nInfName=absent.inf\r\n");
    AddPortWithModem("COM9", nullptr);
    bool recordAtQuestion = false, autoStartAtQuestion = false;
    g_rec.answers = {IDYES, IDOK};
    g_rec.script = [](CDialog *dlg) {
        FillForm(dlg);
        Click(dlg, IDOK);
    };
    g_rec.onBox = [&](CDialog *dlg, const Box &b) {
        if (!(b.type & MB_YESNO)) return;
        recordAtQuestion = HasRecord();
        autoStartAtQuestion = HasAutoStart();
        Shot(dlg, "creating");
    };
    {
        CCreateConnDlg dlg(0, nullptr);
        EXPECT_EQ(Run(dlg), IDOK);
    }
    ASSERT_EQ(g_rec.boxes.size(), 2u);
    const Box &q = g_rec.boxes[0];
    EXPECT_EQ(q.text, "You must restart your computer to finish creating the dial up connection\r\n"
                      "Do you want to restart your computer now ?");
    EXPECT_EQ(q.type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(q.caption, m_app.m_pszAppName);
    // The request is sent, so it overtakes the step posted before it.
    EXPECT_EQ(q.progress, 0);
    EXPECT_TRUE(q.progressVisible);
    EXPECT_TRUE(recordAtQuestion);
    EXPECT_TRUE(autoStartAtQuestion);
    EXPECT_EQ(g_rec.restarts, (std::vector<std::pair<UINT, DWORD>>{{EWX_REBOOT, 4}}));
    // Without a real restart the worker went on with the empty modem name.
    EXPECT_EQ(g_rec.boxes[1].text, kSuccess);
    EXPECT_EQ(Book("DeviceName"), "");

    // The stored record is what the next start with "startup" resumes.
    ASSERT_TRUE(HasRecord());
    g_rec = Record();
    std::memset(&WizardSettings, 0, sizeof WizardSettings);
    ASSERT_EQ(LoadWizardSettings(), 1);
    DeleteWizardSettings();
    SetAutoStart();  // as the restart left it
    // After the restart the phone's modem is there; another port sorts first.
    AddPortWithModem("COM2", nullptr);
    std::string modem = AddPhoneModem(kModem, "COM9");
    {
        // Nobody touches the form: the creation starts by itself.
        CCreateConnDlg resumed;
        EXPECT_EQ(Run(resumed), IDOK);
    }
    ASSERT_EQ(g_rec.boxes.size(), 1u);
    EXPECT_EQ(g_rec.boxes[0].text, kSuccess);
    EXPECT_EQ(DriverText(modem, "UserInit"), "AT+CGDCONT=1,\"IP\",\"internet\"");
    EXPECT_EQ(Book("DeviceName"), kModem);
    EXPECT_EQ(Book("PhoneNumber"), "*99***1#");
    EXPECT_EQ(Book("UserName"), "gprs");
    EXPECT_EQ(Book("Password"), "secret");
    EXPECT_FALSE(HasAutoStart());
    EXPECT_FALSE(HasRecord());
    EXPECT_EQ(g_rec.actions, (std::vector<WizardAction>{WizardAction::Dialup}));
}

TEST_F(CreateDlgTest, AResumeWhosePortIsGoneSaysSoAndLeavesTheFormToTheUser) {
    AddPortWithModem("COM2", "Qtest Modem Two");
    std::string modem = AddPortWithModem("COM7", kModem);
    std::memset(&WizardSettings, 0, sizeof WizardSettings);
    std::strcpy(WizardSettings.Port, "COM99");
    std::strcpy(WizardSettings.ModelName, "Qtest Phone");
    std::strcpy(WizardSettings.TelName, "*99***1#");
    std::strcpy(WizardSettings.UserName, "gprs");
    WizardSettings.SelAPN = 1;
    std::strcpy(WizardSettings.APNName, "internet");
    SetAutoStart();
    View v;
    bool bookEmpty = false, jobAtShow = true, autoStartAtShow = true;
    g_rec.script = [&](CDialog *dlg) {
        v = ReadView(dlg);
        bookEmpty = BookNames(m_fake.Dir()).empty();
        jobAtShow = g_pActiveJob != nullptr;
        autoStartAtShow = HasAutoStart();
        Shot(dlg, "resume-port-gone");
        // The user picks the port the phone is on now and creates.
        int i = static_cast<int>(SendMessageA(dlg->GetDlgItem(IDC_PORT_LIST), CB_FINDSTRINGEXACT,
                                              static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("COM7")));
        Select(dlg, IDC_PORT_LIST, i);
        Click(dlg, IDOK);
    };
    CCreateConnDlg dlg;
    EXPECT_EQ(Run(dlg), IDOK);
    ASSERT_EQ(g_rec.boxes.size(), 2u);
    EXPECT_EQ(g_rec.boxes[0].text, "No Port Founded!");
    EXPECT_TRUE(g_rec.boxes[0].defaultCaption);
    EXPECT_EQ(g_rec.boxes[0].type, static_cast<UINT>(MB_ICONEXCLAMATION | MB_OK));
    EXPECT_NE(g_rec.boxes[0].owner, nullptr);
    // Nothing was created on another port; the form came up restored and
    // open for editing.
    EXPECT_TRUE(bookEmpty);
    EXPECT_FALSE(jobAtShow);
    EXPECT_FALSE(autoStartAtShow);
    EXPECT_EQ(v.dial, "*99***1#");
    EXPECT_EQ(v.apn, "internet");
    EXPECT_EQ(v.user, "gprs");
    EXPECT_TRUE(v.apnCheck);
    ASSERT_LT(static_cast<size_t>(v.modelSel), v.models.size());
    EXPECT_EQ(v.models[static_cast<size_t>(v.modelSel)], "Qtest Phone");
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(v.enabled[i]) << kInputIds[i];
    EXPECT_FALSE(v.progressVisible);
    // The creation the user started is on the port the user chose, and the
    // form kept for a resume is that one.
    EXPECT_EQ(g_rec.boxes[1].text, kSuccess);
    EXPECT_EQ(Book("DeviceName"), kModem);
    EXPECT_EQ(DriverText(modem, "UserInit"), "AT+CGDCONT=1,\"IP\",\"internet\"");
    EXPECT_STREQ(WizardSettings.Port, "COM7");
}

TEST_F(CreateDlgTest, AnEntryThatCannotBeWrittenShowsTheFailureAndEnds) {
    AddPortWithModem("COM3", kModem);
    m_fake.SetControl("Fail", "SetEntryProperties", "621");
    g_rec.answers = {IDYES, IDOK};
    g_rec.script = [](CDialog *dlg) { Click(dlg, IDOK); };
    CCreateConnDlg dlg(0, nullptr);
    EXPECT_EQ(Run(dlg), IDOK);
    // The phone-book layer asked for the restart itself, then the worker
    // reported the failure.
    ASSERT_EQ(g_rec.boxes.size(), 2u);
    EXPECT_NE(g_rec.boxes[0].type & MB_YESNO, 0u);
    EXPECT_EQ(g_rec.boxes[1].text, kFailure);
    EXPECT_EQ(g_rec.boxes[1].type, static_cast<UINT>(MB_ICONEXCLAMATION | MB_OK));
    EXPECT_TRUE(g_rec.actions.empty()) << "no dial-up dialog after a failure";
    EXPECT_EQ(g_pActiveJob, nullptr);
    EXPECT_TRUE(HasAutoStart()) << "kept for the resume after the restart";
    EXPECT_EQ(GetFileAttributesA(Link().c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(CreateDlgTest, EscapeDuringACreationDoesNotEndTheDialog) {
    qt_wiz::ScopedWineSetupApi wine;
    WriteModelFile("[PhoneList]\r\n0=Qtest Lost Phone\r\n[Qtest Lost Phone]\r\nInfName=absent.inf\r\n");
    AddPortWithModem("COM9", nullptr);
    g_rec.answers = {IDYES, IDOK};
    bool endedByEscape = true;
    g_rec.script = [](CDialog *dlg) { Click(dlg, IDOK); };
    g_rec.onBox = [&](CDialog *dlg, const Box &b) {
        if (!(b.type & MB_YESNO)) return;
        SendMessageA(dlg->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        endedByEscape = static_cast<CCreateConnDlg *>(dlg)->IsEnded();
    };
    CCreateConnDlg dlg(0, nullptr);
    EXPECT_EQ(Run(dlg), IDOK);
    EXPECT_FALSE(endedByEscape);
    EXPECT_EQ(g_rec.boxes.back().text, kSuccess);
}

// ---- empty lists ----

struct EmptyCase {
    const char *name;
    int mode;
    const char *hint;
};

class CreateDlgEmptyTest : public CreateDlgTest, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(CreateDlgEmptyTest, AnEmptyListIsReportedAndOnlyCancelIsLeft) {
    const EmptyCase &c = GetParam();
    bool inputsEnabled = true, createEnabled = true;
    g_rec.script = [&](CDialog *dlg) {
        inputsEnabled = Enabled(dlg, IDC_TEL_NUMBER) || Enabled(dlg, IDC_MODEL_LIST) || Enabled(dlg, IDC_ENABLE_APN);
        createEnabled = Enabled(dlg, IDOK);
        // Create, had it been reached, starts nothing.
        SendMessageA(dlg->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        Click(dlg, IDCANCEL);
    };
    CCreateConnDlg dlg(c.mode, nullptr);
    EXPECT_EQ(Run(dlg), IDCANCEL);
    ASSERT_EQ(g_rec.boxes.size(), 1u);
    EXPECT_EQ(g_rec.boxes[0].text, c.hint);
    EXPECT_EQ(g_rec.boxes[0].owner, nullptr);
    EXPECT_TRUE(g_rec.boxes[0].defaultCaption);
    EXPECT_EQ(g_rec.boxes[0].type, static_cast<UINT>(MB_ICONEXCLAMATION | MB_OK));
    EXPECT_FALSE(inputsEnabled);
    EXPECT_FALSE(createEnabled);
    EXPECT_EQ(g_pActiveJob, nullptr);
    EXPECT_TRUE(BookNames(m_fake.Dir()).empty());
}

std::string EmptyName(const ::testing::TestParamInfo<EmptyCase> &info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Lists, CreateDlgEmptyTest,
                         ::testing::Values(EmptyCase{"NoPort", 0, "No Port Founded!"},
                                           EmptyCase{"NoModem", 1, "No Modem Founded!"}),
                         EmptyName);

TEST_F(CreateDlgTest, AResumeWithoutAnyPortCreatesNothing) {
    std::strcpy(WizardSettings.Port, "COM3");
    std::strcpy(WizardSettings.TelName, "*99#");
    SetAutoStart();
    g_rec.script = [](CDialog *dlg) { Click(dlg, IDCANCEL); };
    CCreateConnDlg dlg;
    EXPECT_EQ(Run(dlg), IDCANCEL);
    ASSERT_EQ(g_rec.boxes.size(), 1u);
    EXPECT_EQ(g_rec.boxes[0].text, "No Port Founded!");
    EXPECT_TRUE(BookNames(m_fake.Dir()).empty());
    EXPECT_TRUE(HasAutoStart()) << "the resume did not begin";
}

// ---- the port filters ----

TEST_F(CreateDlgTest, BothPortFiltersListTheirPortsOnlyAndOneAloneListsAll) {
    std::vector<std::string> serialIds{"QTSERIAL\\PORT"}, btIds{"QTBT\\PORT"}, irIds{"QTIR\\PORT"};
    AddPort("Qtest Cable (COM3)", &serialIds);
    AddPort("Qtest Bluetooth (COM8)", &btIds);
    AddPort("Qtest Infrared (COM5)", &irIds);
    const struct {
        const char *comSet;
        std::vector<std::string> ports;
    } cases[] = {
        {"Serial=QTSERIAL\\PORT\r\nBlueTooth=QTBT\\PORT\r\nIrDA=QTIR\\PORT\r\n", {"COM3", "COM8"}},
        {"Serial=QTSERIAL\\PORT\r\nBlueTooth=\r\n", {"COM3", "COM5", "COM8"}},
        {"BlueTooth=QTBT\\PORT\r\n", {"COM3", "COM5", "COM8"}},
    };
    for (const auto &c : cases) {
        WriteModelFile(std::string("[PhoneList]\r\n0=Qtest Phone\r\n[ComSet]\r\n") + c.comSet);
        std::vector<std::string> listed;
        g_rec.script = [&](CDialog *dlg) {
            listed = Items(dlg, IDC_PORT_LIST);
            Click(dlg, IDCANCEL);
        };
        CCreateConnDlg dlg(0, nullptr);
        Run(dlg);
        EXPECT_EQ(listed, c.ports) << c.comSet;
    }
}

// ---- the progress ----

TEST_F(CreateDlgTest, NineProgressStepsFillTheBarAfterSix) {
    AddPortWithModem("COM3", nullptr);
    std::vector<int> positions;
    g_rec.script = [&](CDialog *dlg) {
        auto *d = static_cast<CCreateConnDlg *>(dlg);
        for (int i = 0; i < 9; ++i) {
            d->OnProgressStep(0, 0);
            positions.push_back(static_cast<int>(SendMessageA(dlg->GetDlgItem(IDC_CREATE_PROGRESS), PBM_GETPOS, 0, 0)));
        }
        Click(dlg, IDCANCEL);
    };
    CCreateConnDlg dlg(0, nullptr);
    Run(dlg);
    EXPECT_EQ(positions, (std::vector<int>{50, 100, 150, 200, 250, 300, 300, 300, 300}));
    EXPECT_EQ(dlg.m_nProgress, 300);
}

// ---- the test language ----

TEST_F(CreateDlgTest, TheFormInTheTestLanguageFitsItsControlsInBothModes) {
    AddPortWithModem("COM3", kModem);
    UseTestLanguage();
    for (int mode : {0, 1}) {
        View v;
        g_rec.script = [&, mode](CDialog *dlg) {
            v = ReadView(dlg);
            ExpectTextsFit(dlg);
            if (mode == 0) {
                FillForm(dlg);
                Shot(dlg, "deutsch");
            }
            Click(dlg, IDCANCEL);
        };
        CCreateConnDlg dlg(mode, nullptr);
        EXPECT_EQ(Run(dlg), IDCANCEL);
        EXPECT_EQ(v.caption, "DF\xDC-Verbindung erstellen");
        EXPECT_EQ(v.portLabel, mode == 0 ? "Anschluss:" : "Modem:");
        EXPECT_EQ(v.createText, "Erstellen");
        EXPECT_EQ(v.cancelText, "Abbrechen");
        EXPECT_STREQ(v.listFont.lfFaceName, "DejaVu Serif");
    }
}

}  // namespace
