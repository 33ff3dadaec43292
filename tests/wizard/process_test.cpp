// The Airvane program itself, started as a process the way Windows starts
// it: a second instance beside a running one, the start with "startup",
// the run through the prompt and Select Action to its end, and the user's
// journey through the dial-up control and the Remove Connections dialogs. The
// program uses the registry of the test prefix; the tests put back what
// they change.
#include "registry_state.h"
#include "dialup_dlg.h"
#include "resource.h"
#include "wine_devices.h"
#include "wizard_test_support.h"

#include <gtest/gtest.h>

#include <psapi.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

using namespace wiztest;

namespace {

struct FindData {
    DWORD pid;
    HWND found;
    HWND except;
};

BOOL CALLBACK FindDialog(HWND hwnd, LPARAM l) {
    auto fd = reinterpret_cast<FindData *>(l);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != fd->pid || hwnd == fd->except || !IsWindowVisible(hwnd)) return TRUE;
    char cls[64] = {0};
    GetClassNameA(hwnd, cls, sizeof cls);
    if (std::strcmp(cls, "#32770") != 0) return TRUE;
    fd->found = hwnd;
    return FALSE;
}

// A visible dialog window of a process, other than except.
HWND WaitForDialog(DWORD pid, HWND except = nullptr, DWORD ms = 30000) {
    for (DWORD waited = 0; waited < ms; waited += 50) {
        FindData fd{pid, nullptr, except};
        EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&fd));
        if (fd.found) return fd.found;
        Sleep(50);
    }
    return nullptr;
}

int CountDialogs(DWORD pid) {
    int n = 0;
    HWND except = nullptr;
    for (;;) {
        FindData fd{pid, nullptr, except};
        EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&fd));
        if (!fd.found) return n;
        ++n;
        except = fd.found;
        if (n > 10) return n;
    }
}

class Program {
public:
    // Started in the folder dir (the program's own folder when empty), as
    // a shortcut with a working folder starts it.
    explicit Program(const std::string &args, std::string dir = std::string()) {
        std::string cmd = "\"" + BinDir() + "\\Airvane.exe\"" + (args.empty() ? "" : " " + args);
        STARTUPINFOA si;
        std::memset(&si, 0, sizeof si);
        si.cb = sizeof si;
        std::memset(&m_pi, 0, sizeof m_pi);
        if (dir.empty()) dir = BinDir();
        m_started = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &m_pi) != 0;
    }
    ~Program() {
        if (!m_started) return;
        if (WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(m_pi.hProcess, 99);
        CloseHandle(m_pi.hThread);
        CloseHandle(m_pi.hProcess);
    }
    bool Started() const { return m_started; }
    DWORD Pid() const { return m_pi.dwProcessId; }
    // The exit code, or -1 when the program is still running after ms.
    long WaitExit(DWORD ms = 30000) {
        if (WaitForSingleObject(m_pi.hProcess, ms) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(m_pi.hProcess, &code);
        return static_cast<long>(code);
    }

private:
    PROCESS_INFORMATION m_pi;
    bool m_started = false;
};

// The image size of a module file, from its PE header.
DWORD ImageSizeOfFile(const std::string &path) {
    std::string bytes = ReadFileText(path);
    if (bytes.size() < sizeof(IMAGE_DOS_HEADER)) return 0;
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(bytes.data());
    if (dos->e_lfanew <= 0 || static_cast<size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32) > bytes.size()) return 0;
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS32 *>(bytes.data() + dos->e_lfanew);
    return nt->OptionalHeader.SizeOfImage;
}

// The image size of the remote-access module that a process has loaded,
// 0 when it has none.
DWORD RasModuleImageSize(DWORD pid) {
    HANDLE p = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!p) return 0;
    HMODULE mods[512];
    DWORD needed = 0;
    DWORD size = 0;
    if (EnumProcessModules(p, mods, sizeof mods, &needed)) {
        for (DWORD i = 0; i < needed / sizeof(HMODULE) && i < 512; ++i) {
            char path[MAX_PATH] = {0};
            GetModuleFileNameExA(p, mods[i], path, MAX_PATH);
            std::string s(path);
            std::string base = s.substr(s.find_last_of("\\/") + 1);
            MODULEINFO info;
            if (lstrcmpiA(base.c_str(), "Rasapi32.dll") == 0 && GetModuleInformation(p, mods[i], &info, sizeof info))
                size = info.SizeOfImage;
        }
    }
    CloseHandle(p);
    return size;
}

void Press(HWND dlg, int id) {
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

std::string Caption(HWND h) {
    char buf[256] = {0};
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

// The text of a message box (its static text control).
std::string BoxText(HWND box) {
    char buf[512] = {0};
    GetDlgItemTextA(box, 0xFFFF, buf, sizeof buf);
    return buf;
}

// Cancels the Create dialog that comes up next, after answering the box
// of an empty port list when one comes first (the prefix may list no port).
bool CancelCreateDialog(DWORD pid, HWND except) {
    HWND w = WaitForDialog(pid, except);
    if (w && Caption(w) != "Create Dialup Connection") {
        EXPECT_EQ(BoxText(w), "No Port Founded!");
        Press(w, IDOK);
        w = WaitForDialog(pid, w);
    }
    if (!w || Caption(w) != "Create Dialup Connection") return false;
    Press(w, IDCANCEL);
    return true;
}

void SetItemText(HWND dlg, int id, const char *text) { SendMessageA(GetDlgItem(dlg, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)); }

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean() {
        DeleteWizardSettings();
        ClearAutoStart();
    }
    static void SetAutoStartValue() {
        RegWriteString(HKEY_LOCAL_MACHINE, kRunKeyPath, kAutoStartValue, "\"C:\\Airvane\\Airvane.exe\" startup");
    }
    static void StoreRecord() {
        std::memset(&WizardSettings, 0, sizeof WizardSettings);
        std::strcpy(WizardSettings.Port, "COM7");
        SaveWizardSettings();
    }
    static bool AutoStartThere() { return RegHasValue(HKEY_LOCAL_MACHINE, kRunKeyPath, kAutoStartValue); }
    static bool RecordThere() { return RegHasKey(HKEY_CURRENT_USER, kResumeKeyPath); }
    FakeRasSandbox m_ras;  // inherited by the program through FAKERAS_DIR
};

TEST_F(ProcessTest, SecondStartEndsSilentlyBesideTheFirstAndANewStartWorksAfterIt) {
    Program first("");
    ASSERT_TRUE(first.Started());
    HWND prompt = WaitForDialog(first.Pid());
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(Caption(prompt), "Prompt");

    SetAutoStartValue();
    StoreRecord();
    Program second("startup");
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.WaitExit(), 0);
    // The second start touched nothing, and the first still shows its prompt.
    EXPECT_TRUE(AutoStartThere());
    EXPECT_TRUE(RecordThere());
    EXPECT_TRUE(IsWindow(prompt) && IsWindowVisible(prompt));
    EXPECT_EQ(CountDialogs(first.Pid()), 1);

    Press(prompt, IDCANCEL);
    EXPECT_EQ(first.WaitExit(), 0);

    Program third("");
    ASSERT_TRUE(third.Started());
    HWND again = WaitForDialog(third.Pid());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Caption(again), "Prompt");
    EXPECT_FALSE(AutoStartThere());  // deleted by every start that passes the checks
    Press(again, IDCANCEL);
    EXPECT_EQ(third.WaitExit(), 0);
}

TEST_F(ProcessTest, NormalRunEndsAfterTheChosenAction) {
    Program app("");
    ASSERT_TRUE(app.Started());
    HWND prompt = WaitForDialog(app.Pid());
    ASSERT_NE(prompt, nullptr);
    // The prefix gives the program the stand-in beside it, not the system's
    // module.
    DWORD standIn = ImageSizeOfFile(BinDir() + "\\Rasapi32.dll");
    EXPECT_NE(standIn, 0u);
    EXPECT_EQ(RasModuleImageSize(app.Pid()), standIn);
    Press(prompt, IDOK);
    HWND select = WaitForDialog(app.Pid(), prompt);
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(Caption(select), "Select Action");
    HWND list = GetDlgItem(select, IDC_ACTION_LIST);
    EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 0);
    Press(select, IDOK);
    // The first action is the Create dialog; its Cancel ends the program.
    EXPECT_TRUE(CancelCreateDialog(app.Pid(), select));
    EXPECT_EQ(app.WaitExit(), 0);
}

TEST_F(ProcessTest, StartupWithoutARecordEndsWithoutAWindow) {
    SetAutoStartValue();
    Program app("startup");
    ASSERT_TRUE(app.Started());
    EXPECT_EQ(WaitForDialog(app.Pid(), nullptr, 3000), nullptr);
    EXPECT_EQ(app.WaitExit(), 0);
    EXPECT_FALSE(AutoStartThere());
}

TEST_F(ProcessTest, StartupWithARecordConsumesIt) {
    SetAutoStartValue();
    StoreRecord();
    Program app("startup");
    ASSERT_TRUE(app.Started());
    // The record holds no dial number, so the resumed form waits.
    EXPECT_TRUE(CancelCreateDialog(app.Pid(), nullptr));
    EXPECT_EQ(app.WaitExit(), 0);
    EXPECT_FALSE(RecordThere());
    EXPECT_FALSE(AutoStartThere());
}

TEST_F(ProcessTest, StartupInAnotherLetterCaseTakesTheNormalFlow) {
    StoreRecord();
    Program app("Startup");
    ASSERT_TRUE(app.Started());
    HWND prompt = WaitForDialog(app.Pid());
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(Caption(prompt), "Prompt");
    Press(prompt, IDCANCEL);
    EXPECT_EQ(app.WaitExit(), 0);
    EXPECT_TRUE(RecordThere());
}

// Waits until a control shows a text; false when it does not within ms.
bool WaitForText(HWND ctrl, const std::string &text, DWORD ms = 20000) {
    for (DWORD waited = 0; waited < ms; waited += 50) {
        if (Caption(ctrl) == text) return true;
        Sleep(50);
    }
    return false;
}

struct FindCaption {
    DWORD pid;
    const char *caption;
    HWND found;
};

BOOL CALLBACK FindDialogCaption(HWND hwnd, LPARAM l) {
    auto fc = reinterpret_cast<FindCaption *>(l);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char cls[64] = {0};
    GetClassNameA(hwnd, cls, sizeof cls);
    if (pid == fc->pid && IsWindowVisible(hwnd) && std::strcmp(cls, "#32770") == 0 && Caption(hwnd) == fc->caption) {
        fc->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// A visible dialog of a process with a caption, or null after ms.
HWND WaitForCaption(DWORD pid, const char *caption, DWORD ms = 30000) {
    for (DWORD waited = 0; waited < ms; waited += 50) {
        FindCaption fc{pid, caption, nullptr};
        EnumWindows(FindDialogCaption, reinterpret_cast<LPARAM>(&fc));
        if (fc.found) return fc.found;
        Sleep(50);
    }
    return nullptr;
}

// Through the prompt, then Select Action with an action chosen; returns the
// action's dialog.
HWND OpenAction(const Program &app, int index) {
    HWND prompt = WaitForDialog(app.Pid());
    if (!prompt) return nullptr;
    Press(prompt, IDOK);
    HWND select = WaitForDialog(app.Pid(), prompt);
    if (!select || Caption(select) != "Select Action") return nullptr;
    SendMessageA(GetDlgItem(select, IDC_ACTION_LIST), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    Press(select, IDOK);
    for (DWORD waited = 0; waited < 30000; waited += 50) {
        HWND d = WaitForDialog(app.Pid(), select, 50);
        if (d && d != prompt) return d;
    }
    return nullptr;
}

// ---- a creation as a user makes it ----

// The program in a folder of its own with the phone-model data file, the
// prefix's device tree with the devices a test adds, and the entry name
// that the connection-name value gives.
class CreateProcessTest : public qt_wiz::DeviceTreeTest {
protected:
    void SetUp() override {
        DeviceTreeTest::SetUp();
        Clean();
        m_entry = "Qtest Process " + std::to_string(GetCurrentProcessId());
        qt_wiz::WriteText(HKEY_CURRENT_USER, kConnNameKeyPath, "GprsConnName", m_entry);
        m_dir = MakeScratchDir("program");
        CreateDirectoryA((m_dir + "\\ini").c_str(), nullptr);
        WriteFileText(m_dir + "\\ini\\mdmSet.ini",
                      "[PhoneList]\r\n0=Qtest Phone\r\n[Qtest Phone]\r\nInfName=absent.inf\r\nCmdDelimitor=;\r\n"
                      "CmdTerminator=\r\nCmdContSet=+CGDCONT=1,\"IP\",\"%s\"\r\nPortSpeed=115200\r\n");
    }
    void TearDown() override {
        Clean();
        RemoveTree(m_dir);
        DeviceTreeTest::TearDown();
    }
    static void Clean() {
        DeleteWizardSettings();
        ClearAutoStart();
        qt_wiz::DeleteTree(HKEY_CURRENT_USER, kInstalledConnKeyPath);
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kConnNameKeyPath, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, "GprsConnName");
            RegCloseKey(key);
        }
    }
    // Prompt, Select Action with the first action, the filled form, Create.
    // Returns the Create dialog, or null.
    HWND FillAndCreate(Program &app, const char *port) {
        HWND prompt = WaitForDialog(app.Pid());
        if (!prompt) return nullptr;
        Press(prompt, IDOK);
        HWND select = WaitForDialog(app.Pid(), prompt);
        if (!select || Caption(select) != "Select Action") return nullptr;
        SendMessageA(GetDlgItem(select, IDC_ACTION_LIST), CB_SETCURSEL, 0, 0);
        Press(select, IDOK);
        HWND create = WaitForDialog(app.Pid(), select);
        if (!create) return nullptr;
        EXPECT_EQ(Caption(create), "Create Dialup Connection");
        HWND ports = GetDlgItem(create, IDC_PORT_LIST);
        SendMessageA(ports, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(port));
        SendMessageA(GetDlgItem(create, IDC_ENABLE_APN), BM_CLICK, 0, 0);
        SetItemText(create, IDC_APN_NAME, "internet");
        SendMessageA(GetDlgItem(create, IDC_MODEL_LIST), CB_SETCURSEL, 0, 0);
        SetItemText(create, IDC_USER_NAME, "gprs");
        SetItemText(create, IDC_PASSWORD, "secret");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(create, IDOK)));
        Press(create, IDOK);
        return create;
    }
    int ActiveCount() const {
        return static_cast<int>(
            GetPrivateProfileIntA("Connections", "Count", 0, (m_ras.Dir() + "\\connections.ini").c_str()));
    }
    FakeRasSandbox m_ras;  // inherited by the program through FAKERAS_DIR
    std::string m_entry, m_dir;
};

// The user's whole journey: create, dial, watch the figures, hang up,
// remove.
TEST_F(CreateProcessTest, CreateDialWatchHangUpAndRemove) {
    AddPort("Qtest Serial (COM3)", nullptr);
    std::string modem = AddPhoneModem("Qtest Process Modem", "COM3");
    Program app("", m_dir);
    ASSERT_TRUE(app.Started());
    HWND create = FillAndCreate(app, "COM3");
    ASSERT_NE(create, nullptr);
    HWND box = WaitForDialog(app.Pid(), create);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxText(box), "Create Dialup Connection Success");
    EXPECT_EQ(Caption(box), "Airvane");
    Press(box, IDOK);
    // The dial-up control dialog follows as the main window, with the new
    // entry chosen: dial, watch the figures, hide to the tray and back,
    // hang up, and leave.
    HWND dialup = WaitForCaption(app.Pid(), "Gprs Dialup");
    ASSERT_NE(dialup, nullptr);
    EXPECT_EQ(Caption(dialup), "Gprs Dialup");
    EXPECT_EQ(Caption(GetDlgItem(dialup, IDC_STATUS)), "Not Connected");
    EXPECT_TRUE(TrayIconPresent(dialup));
    Press(dialup, IDC_HIDE);
    for (int i = 0; i < 100 && IsWindowVisible(dialup); ++i) Sleep(50);
    EXPECT_FALSE(IsWindowVisible(dialup));
    PostMessageA(dialup, kTrayNotifyMsg, kTrayIconId, WM_LBUTTONDOWN);
    for (int i = 0; i < 100 && !IsWindowVisible(dialup); ++i) Sleep(50);
    EXPECT_TRUE(IsWindowVisible(dialup));

    m_ras.SetControl("Stats", "BytesXmited", "1234567");
    m_ras.SetControl("Stats", "BytesRcved", "7654321");
    m_ras.SetControl("Stats", "Bps", "115200");
    m_ras.SetControl("Stats", "ConnectDuration", "3725000");
    Press(dialup, IDC_DIAL);
    EXPECT_TRUE(WaitForText(GetDlgItem(dialup, IDC_STATUS), "Connect to remote server successfully!"));
    EXPECT_TRUE(WaitForText(GetDlgItem(dialup, IDC_BYTES_SENT), "1,234,567 Byte"));
    EXPECT_EQ(Caption(GetDlgItem(dialup, IDC_BYTES_RECEIVED)), "7,654,321 Byte");
    EXPECT_EQ(Caption(GetDlgItem(dialup, IDC_DURATION)), "01:02:05");
    EXPECT_EQ(Caption(GetDlgItem(dialup, IDC_SPEED)), "115,200 bps");
    EXPECT_EQ(ActiveCount(), 1);
    EXPECT_NE(m_ras.CallLog().find("RasDialA " + m_entry + " dwSize="), std::string::npos) << m_ras.CallLog();
    Press(dialup, IDC_DISCONNECT);
    EXPECT_TRUE(WaitForText(GetDlgItem(dialup, IDC_STATUS), "Not Connected"));
    EXPECT_EQ(Caption(GetDlgItem(dialup, IDC_BYTES_SENT)), "");
    EXPECT_EQ(ActiveCount(), 0);
    Press(dialup, IDC_EXIT);
    EXPECT_EQ(app.WaitExit(), 0);
    EXPECT_FALSE(TrayIconPresent(dialup));

    EXPECT_EQ(DriverText(modem, "UserInit"), "AT+CGDCONT=1,\"IP\",\"internet\"");
    std::string book = ReadFileText(m_ras.Dir() + "\\phonebook.ini");
    EXPECT_NE(book.find(m_entry), std::string::npos) << book;
    EXPECT_NE(book.find("*99***1#"), std::string::npos) << book;
    EXPECT_EQ(qt_wiz::ReadText(HKEY_CURRENT_USER, kInstalledConnKeyPath, "Connection0"), m_entry);

    // A second run removes the connection with its desktop shortcut (the
    // prefix has no folder of the dial-up connections to link to, so the
    // test puts the file there).
    char desktop[MAX_PATH] = {0};
    SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, TRUE);
    std::string link = std::string(desktop) + "\\" + m_entry + ".lnk";
    WriteFileText(link, "link");
    Program again("", m_dir);
    ASSERT_TRUE(again.Started());
    HWND remove = OpenAction(again, 2);
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(Caption(remove), "Remove Connections");
    EXPECT_EQ(SendMessageA(GetDlgItem(remove, IDC_REMOVE_LIST), LVM_GETITEMCOUNT, 0, 0), 1);
    Press(remove, IDC_CHECK_ALL);
    Press(remove, IDOK);
    EXPECT_EQ(again.WaitExit(), 0);
    EXPECT_EQ(ReadFileText(m_ras.Dir() + "\\phonebook.ini").find("Name=" + m_entry), std::string::npos);
    EXPECT_EQ(GetFileAttributesA(link.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileA(link.c_str());
}

TEST_F(CreateProcessTest, NoToTheRestartQuestionEndsTheProgramAndTheStartupResumesTheCreation) {
    AddPort("Qtest Serial (COM9)", nullptr);  // no modem, and none can be installed
    Program app("", m_dir);
    ASSERT_TRUE(app.Started());
    HWND create = FillAndCreate(app, "COM9");
    ASSERT_NE(create, nullptr);
    HWND box = WaitForDialog(app.Pid(), create);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxText(box), "You must restart your computer to finish creating the dial up connection\r\n"
                            "Do you want to restart your computer now ?");
    Press(box, IDNO);
    EXPECT_EQ(app.WaitExit(), 0);
    EXPECT_TRUE(RegHasKey(HKEY_CURRENT_USER, kResumeKeyPath));
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kResumeKeyPath, "Port"), "COM9");
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kResumeKeyPath, "APNName"), "internet");
    EXPECT_TRUE(RegHasValue(HKEY_LOCAL_MACHINE, kRunKeyPath, kAutoStartValue));
    EXPECT_FALSE(RegHasValue(HKEY_CURRENT_USER, kInstalledConnKeyPath, "Connection0"));

    // After the restart the phone's modem is there, and the start with
    // "startup" creates the connection at once from the stored form.
    std::string modem = AddPhoneModem("Qtest Process Modem", "COM9");
    Program resumed("startup", m_dir);
    ASSERT_TRUE(resumed.Started());
    // The form shows the creation under way, then its result.
    HWND form = WaitForDialog(resumed.Pid());
    ASSERT_NE(form, nullptr);
    HWND result = form;
    if (Caption(form) == "Create Dialup Connection") {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(form, IDCANCEL)));
        result = WaitForDialog(resumed.Pid(), form);
    }
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(BoxText(result), "Create Dialup Connection Success");
    Press(result, IDOK);
    // The dial-up control dialog follows; Exit ends the program.
    HWND dialup = WaitForCaption(resumed.Pid(), "Gprs Dialup");
    ASSERT_NE(dialup, nullptr);
    EXPECT_EQ(Caption(dialup), "Gprs Dialup");
    Press(dialup, IDC_EXIT);
    EXPECT_EQ(resumed.WaitExit(), 0);
    EXPECT_EQ(DriverText(modem, "UserInit"), "AT+CGDCONT=1,\"IP\",\"internet\"");
    std::string book = ReadFileText(m_ras.Dir() + "\\phonebook.ini");
    EXPECT_NE(book.find("Qtest Process Modem"), std::string::npos) << book;
    EXPECT_NE(book.find("gprs"), std::string::npos) << book;
    EXPECT_FALSE(RegHasKey(HKEY_CURRENT_USER, kResumeKeyPath));
    EXPECT_FALSE(RegHasValue(HKEY_LOCAL_MACHINE, kRunKeyPath, kAutoStartValue));
    EXPECT_EQ(qt_wiz::ReadText(HKEY_CURRENT_USER, kInstalledConnKeyPath, "Connection0"), m_entry);
}

}  // namespace
