// The Remove Connections dialog over the installed-connection list of the
// test's registry, the remote-access stand-in's phone book and shortcut
// files in the prefix's desktop folder: listing and pruning, Check All and
// Clear All, Remove of the ticked entries with their shortcuts.
#include "dialog_fit.h"
#include "registry_state.h"
#include "remove_conn_dlg.h"
#include "shortcut.h"
#include "ui_fixture.h"

#include <shlobj.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace wiztest;

namespace {

std::string DesktopDir() {
    char path[MAX_PATH] = {0};
    SHGetSpecialFolderPathA(nullptr, path, CSIDL_DESKTOPDIRECTORY, TRUE);
    return path;
}

bool FileExists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Slot(int n) { return "Connection" + std::to_string(n); }

// The state image of each item: 1 unticked, 2 ticked.
std::vector<UINT> Ticks(HWND list) {
    std::vector<UINT> ticks;
    int n = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
        ticks.push_back(static_cast<UINT>(SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(i),
                                                       LVIS_STATEIMAGEMASK)) >>
                        12);
    return ticks;
}

void SetTick(HWND list, int item, UINT image) {
    LVITEMA it;
    std::memset(&it, 0, sizeof it);
    it.stateMask = LVIS_STATEIMAGEMASK;
    it.state = INDEXTOSTATEIMAGEMASK(image);
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
}

void Press(CDialog *d, int id) {
    SendMessageA(d->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(d->GetDlgItem(id)));
}

int g_ppi = 96;
int testPpi(HDC) { return g_ppi; }

class RemoveConnTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        g_ppi = 96;
        wiztest::EditSystem([&](WizardSystem &s) { s.pixelsPerInch = testPpi; });
        INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
        InitCommonControlsEx(&icc);
        m_desktop = DesktopDir();
        ASSERT_FALSE(m_desktop.empty());
        CreateDirectoryA(m_desktop.c_str(), nullptr);
        m_tag = " " + std::to_string(GetCurrentProcessId());
    }
    void TearDown() override {
        for (const std::string &f : m_files) DeleteFileA(f.c_str());
        m_app.ExitInstance();
        UiTest::TearDown();
    }
    void Start(bool facetry = false) {
        m_loader.facetry = facetry;
        InstallLoader(m_loader);
        ASSERT_TRUE(m_app.LoadRasApi());
        m_app.m_pLangMng = new CLangMng();
    }
    // A connection of this test: its phone-book entry (unless vanished),
    // its slot and its shortcut file.
    std::string Add(int slot, bool inBook = true, bool withShortcut = true) {
        std::string name = "Conn" + std::to_string(slot) + m_tag;
        if (inBook) m_ras.AddEntry(name);
        RegWriteString(HKEY_CURRENT_USER, kInstalledConnKeyPath, Slot(slot).c_str(), name);
        if (withShortcut) WriteFileText(Lnk(name), "link");
        return name;
    }
    std::string Lnk(const std::string &name) {
        std::string path = m_desktop + "\\" + name + ".lnk";
        m_files.push_back(path);
        return path;
    }
    bool InBook(const std::string &name) {
        std::string pb = ReadFileText(m_ras.Dir() + "\\phonebook.ini");
        return pb.find("Name=" + name + "\r\n") != std::string::npos ||
               pb.find("Name=" + name + "\n") != std::string::npos;
    }
    bool HasSlot(int slot) { return RegHasValue(HKEY_CURRENT_USER, kInstalledConnKeyPath, Slot(slot).c_str()); }
    INT_PTR Run(const std::function<void(CRemoveConnDlg *)> &script) {
        g_onDialog = [&](CDialog *d) {
            script(static_cast<CRemoveConnDlg *>(d));
            if (!d->IsEnded()) Click(d, IDCANCEL);
        };
        CRemoveConnDlg dlg;
        INT_PTR r = dlg.DoModal();
        g_onDialog = nullptr;
        return r;
    }

    CWizardApp m_app;
    std::string m_desktop, m_tag;
    std::vector<std::string> m_files;
};

TEST_F(RemoveConnTest, ListsTheExistingSlotsInOrderAndForgetsVanishedOnesEvenOnCancel) {
    std::string a = Add(0), b = Add(3), c = Add(7);
    Add(5, false);
    RegWriteString(HKEY_CURRENT_USER, kInstalledConnKeyPath, Slot(2).c_str(), "");
    // A name longer than a slot's read buffer is neither listed nor deleted.
    RegWriteString(HKEY_CURRENT_USER, kInstalledConnKeyPath, Slot(9).c_str(), std::string(130, 'x'));
    m_ras.AddEntry("Not recorded" + m_tag);
    Start();
    INT_PTR result = Run([&](CRemoveConnDlg *d) {
        HWND list = d->GetDlgItem(IDC_REMOVE_LIST);
        EXPECT_EQ(ListViewItems(list), (std::vector<std::string>{a, b, c}));
        EXPECT_EQ(Ticks(list), (std::vector<UINT>{1, 1, 1}));
        EXPECT_EQ(d->GetWindowText(), "Remove Connections");
        EXPECT_EQ(d->GetDlgItemText(IDC_REMOVE_HINT),
                  "Please Check all the Connection you want to Remove ,\t\t\t\t\tthen Click on Remove Button.");
        EXPECT_EQ(d->GetDlgItemText(IDC_CHECK_ALL), "Check All");
        EXPECT_EQ(d->GetDlgItemText(IDC_CLEAR_ALL), "Clear All");
        EXPECT_EQ(d->GetDlgItemText(IDOK), "Remove");
        EXPECT_EQ(d->GetDlgItemText(IDCANCEL), "Cancel");
        DWORD ext = static_cast<DWORD>(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
        EXPECT_TRUE(ext & LVS_EX_CHECKBOXES);
        EXPECT_TRUE(ext & LVS_EX_FULLROWSELECT);
        RECT rc;
        GetWindowRect(list, &rc);
        EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), rc.right - rc.left - 5);
        EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & LVS_NOCOLUMNHEADER);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(HasSlot(5));
    EXPECT_TRUE(HasSlot(0) && HasSlot(3) && HasSlot(7) && HasSlot(2) && HasSlot(9));
    EXPECT_TRUE(InBook(a) && InBook(b) && InBook(c));
    EXPECT_TRUE(FileExists(Lnk(a)));
}

TEST_F(RemoveConnTest, CheckAllAndClearAllTickAndUntickEveryItem) {
    Add(0);
    Add(1);
    Add(2);
    Start();
    Run([&](CRemoveConnDlg *d) {
        HWND list = d->GetDlgItem(IDC_REMOVE_LIST);
        SetTick(list, 1, kTickedImage);
        EXPECT_EQ(Ticks(list), (std::vector<UINT>{1, 2, 1}));
        Press(d, IDC_CHECK_ALL);
        EXPECT_EQ(Ticks(list), (std::vector<UINT>{2, 2, 2}));
        Press(d, IDC_CLEAR_ALL);
        EXPECT_EQ(Ticks(list), (std::vector<UINT>{1, 1, 1}));
    });
}

TEST_F(RemoveConnTest, RemoveOfTwoLeavesTheThirdWithItsShortcut) {
    std::string a = Add(0), b = Add(1), c = Add(4);
    Start();
    INT_PTR result = Run([&](CRemoveConnDlg *d) {
        HWND list = d->GetDlgItem(IDC_REMOVE_LIST);
        Press(d, IDC_CHECK_ALL);
        SetTick(list, 1, kUntickedImage);
        Press(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(InBook(a));
    EXPECT_FALSE(InBook(c));
    EXPECT_TRUE(InBook(b));
    EXPECT_FALSE(FileExists(Lnk(a)));
    EXPECT_FALSE(FileExists(Lnk(c)));
    EXPECT_TRUE(FileExists(Lnk(b)));
    // The slots stay until the next opening finds their entries gone.
    EXPECT_TRUE(HasSlot(0) && HasSlot(1) && HasSlot(4));
    Run([&](CRemoveConnDlg *d) {
        EXPECT_EQ(ListViewItems(d->GetDlgItem(IDC_REMOVE_LIST)), std::vector<std::string>{b});
    });
    EXPECT_FALSE(HasSlot(0));
    EXPECT_FALSE(HasSlot(4));
    EXPECT_TRUE(HasSlot(1));
}

TEST_F(RemoveConnTest, RemoveWithNothingTickedDeletesNothing) {
    std::string a = Add(0);
    Start();
    EXPECT_EQ(Run([&](CRemoveConnDlg *d) { Press(d, IDOK); }), IDOK);
    EXPECT_TRUE(InBook(a));
    EXPECT_TRUE(FileExists(Lnk(a)));
    EXPECT_EQ(m_ras.CallLog().find("RasDeleteEntryA"), std::string::npos);
}

TEST_F(RemoveConnTest, AnEntryWithoutItsShortcutIsStillRemoved) {
    std::string a = Add(0, true, false);
    Start();
    Run([&](CRemoveConnDlg *d) {
        Press(d, IDC_CHECK_ALL);
        Press(d, IDOK);
    });
    EXPECT_FALSE(InBook(a));
}

TEST_F(RemoveConnTest, AnEntryThatCannotBeDeletedLosesOnlyItsShortcutAndIsListedAgain) {
    std::string a = Add(0);
    m_ras.SetControl("Fail", "DeleteEntry", "5");
    Start();
    Run([&](CRemoveConnDlg *d) {
        Press(d, IDC_CHECK_ALL);
        Press(d, IDOK);
    });
    EXPECT_TRUE(InBook(a));
    EXPECT_FALSE(FileExists(Lnk(a)));
    Run([&](CRemoveConnDlg *d) {
        EXPECT_EQ(ListViewItems(d->GetDlgItem(IDC_REMOVE_LIST)), std::vector<std::string>{a});
    });
}

TEST_F(RemoveConnTest, WithoutTheKeyTheListIsCreatedEmpty) {
    m_ras.AddEntry("Quintel Connection");
    Start();
    Run([&](CRemoveConnDlg *d) { EXPECT_TRUE(ListViewItems(d->GetDlgItem(IDC_REMOVE_LIST)).empty()); });
    EXPECT_TRUE(RegHasKey(HKEY_CURRENT_USER, kInstalledConnKeyPath));
}

TEST_F(RemoveConnTest, DeletingAShortcutThatIsNotThereDoesNothing) {
    std::string other = Lnk("Other" + m_tag);
    WriteFileText(other, "link");
    DeleteDesktopShortcut(("Missing" + m_tag).c_str());
    DeleteDesktopShortcut(std::string(300, 'x').c_str());
    EXPECT_TRUE(FileExists(other));
    DeleteDesktopShortcut(("Other" + m_tag).c_str());
    EXPECT_FALSE(FileExists(other));
}

class RemoveFitTest : public RemoveConnTest, public ::testing::WithParamInterface<std::pair<int, bool>> {};

TEST_P(RemoveFitTest, EveryTextShowsUncut) {
    g_ppi = GetParam().first;
    Add(0);
    Start(GetParam().second);
    Run([&](CRemoveConnDlg *d) {
        std::vector<std::string> cut = CutTexts(d->m_hWnd, {IDC_REMOVE_HINT, IDC_CHECK_ALL, IDC_CLEAR_ALL, IDOK, IDCANCEL});
        std::string all;
        for (const std::string &c : cut) all += c + "\n";
        EXPECT_EQ(all, "");
    });
}

INSTANTIATE_TEST_SUITE_P(Screens, RemoveFitTest,
                         ::testing::Values(std::make_pair(96, false), std::make_pair(120, false),
                                           std::make_pair(96, true)));

}  // namespace
