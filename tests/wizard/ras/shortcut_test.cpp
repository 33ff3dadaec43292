// The desktop shortcut: item-ID list operations, and the shortcut files
// that both paths write into the prefix's desktop folder. The folders that
// list the dial-up connections are scratch folders of the test here, whose
// files stand for the connections.
#include "shortcut.h"
#include "ras_test_support.h"
#include "wizard_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace rastest;
using namespace wiztest;

namespace {

// ---- item-ID lists ----

// A list built from item payload sizes (each item is its 2-byte count
// and that many bytes of its index).
std::vector<BYTE> MakeList(std::initializer_list<USHORT> payloads) {
    std::vector<BYTE> list;
    BYTE fill = 1;
    for (USHORT n : payloads) {
        USHORT cb = static_cast<USHORT>(n + 2);
        list.push_back(static_cast<BYTE>(cb & 0xFF));
        list.push_back(static_cast<BYTE>(cb >> 8));
        for (USHORT i = 0; i < n; ++i) list.push_back(fill);
        ++fill;
    }
    list.push_back(0);
    list.push_back(0);
    return list;
}

LPITEMIDLIST AsList(std::vector<BYTE> &bytes) { return reinterpret_cast<LPITEMIDLIST>(bytes.data()); }

// An allocator that refuses every block.
class NoMemory : public IMalloc {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    void *STDMETHODCALLTYPE Alloc(SIZE_T) override {
        ++asked;
        return nullptr;
    }
    void *STDMETHODCALLTYPE Realloc(void *, SIZE_T) override { return nullptr; }
    void STDMETHODCALLTYPE Free(void *) override {}
    SIZE_T STDMETHODCALLTYPE GetSize(void *) override { return 0; }
    int STDMETHODCALLTYPE DidAlloc(void *) override { return 0; }
    void STDMETHODCALLTYPE HeapMinimize() override {}
    int asked = 0;
};

TEST(PidlTest, SizeCountsEveryItemAndTheTerminator) {
    EXPECT_EQ(PidlSize(nullptr), 0u);
    std::vector<BYTE> empty = MakeList({});
    EXPECT_EQ(PidlSize(AsList(empty)), 2u);
    std::vector<BYTE> two = MakeList({3, 5});
    EXPECT_EQ(PidlSize(AsList(two)), 5u + 7u + 2u);
}

TEST(PidlTest, NextStepsOverOneItemAndStopsAtTheTerminator) {
    EXPECT_EQ(PidlNext(nullptr), nullptr);
    std::vector<BYTE> empty = MakeList({});
    EXPECT_EQ(PidlNext(AsList(empty)), nullptr);
    std::vector<BYTE> three = MakeList({3, 5, 1});
    LPITEMIDLIST second = PidlNext(AsList(three));
    ASSERT_EQ(reinterpret_cast<BYTE *>(second), three.data() + 5);
    LPITEMIDLIST third = PidlNext(second);
    ASSERT_EQ(reinterpret_cast<BYTE *>(third), three.data() + 12);
    EXPECT_EQ(PidlNext(third), nullptr);
}

TEST(PidlTest, ConcatJoinsTheListsInANewBlock) {
    IMalloc *alloc = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetMalloc(&alloc)));
    std::vector<BYTE> first = MakeList({3, 5});
    std::vector<BYTE> second = MakeList({4});
    LPITEMIDLIST joined = PidlConcat(AsList(first), AsList(second), alloc);
    ASSERT_NE(joined, nullptr);
    ASSERT_EQ(PidlSize(joined), 5u + 7u + 6u + 2u);
    std::vector<BYTE> want(first.begin(), first.end() - 2);
    want.insert(want.end(), second.begin(), second.end());
    EXPECT_EQ(std::memcmp(joined, want.data(), want.size()), 0);
    alloc->Free(joined);

    // A missing list gives back the first itself.
    EXPECT_EQ(PidlConcat(AsList(first), nullptr, alloc), AsList(first));
    EXPECT_EQ(PidlConcat(nullptr, AsList(second), alloc), nullptr);
    alloc->Release();
}

TEST(PidlTest, ConcatWithoutMemoryGivesNoList) {
    NoMemory none;
    std::vector<BYTE> first = MakeList({3});
    std::vector<BYTE> second = MakeList({4});
    EXPECT_EQ(PidlConcat(AsList(first), AsList(second), &none), nullptr);
    EXPECT_EQ(none.asked, 1);
    EXPECT_EQ(PidlAllocZeroed(&none, 8), nullptr);
}

TEST(PidlTest, AllocZeroedFillsTheBlockWithZeros) {
    IMalloc *alloc = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetMalloc(&alloc)));
    auto block = static_cast<BYTE *>(PidlAllocZeroed(alloc, 64));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], 0) << i;
    alloc->Free(block);
    alloc->Release();
}

// ---- the shortcut files ----

bool FileExists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

LPITEMIDLIST NoFolder() { return nullptr; }
LPITEMIDLIST NoDunFolder(IShellFolder *) { return nullptr; }

const ConnectionFolderLocators kNoFolders = {NoFolder, NoDunFolder};

// Where a saved link points, read back through the shell link object.
struct LinkInfo {
    bool loaded = false;
    std::string path, arguments, workingDir, description;
};

LinkInfo LoadLink(const std::string &file) {
    LinkInfo info;
    IShellLinkA *link = nullptr;
    IPersistFile *pf = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void **>(&link))))
        return info;
    WCHAR wide[MAX_PATH] = {0};
    MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&pf))) &&
        SUCCEEDED(pf->Load(wide, STGM_READ))) {
        info.loaded = true;
        char buf[MAX_PATH] = {0};
        if (SUCCEEDED(link->GetPath(buf, MAX_PATH, nullptr, 0))) info.path = buf;
        buf[0] = 0;
        link->GetArguments(buf, MAX_PATH);
        info.arguments = buf;
        buf[0] = 0;
        link->GetWorkingDirectory(buf, MAX_PATH);
        info.workingDir = buf;
        buf[0] = 0;
        link->GetDescription(buf, MAX_PATH);
        info.description = buf;
    }
    if (pf) pf->Release();
    link->Release();
    return info;
}

class ShortcutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        m_desktop = DesktopDir();
        ASSERT_FALSE(m_desktop.empty());
        CreateDirectoryA(m_desktop.c_str(), nullptr);
        m_scratch = MakeScratchDir("conns");
        SetTestConnectionFolder(m_scratch);
        wiztest::EditSystem([&](WizardSystem &s) { s.connectionFolders = kTestConnectionFolders; });
        // Names of this test alone, as the cases may run side by side.
        m_tag = " " + std::to_string(GetCurrentProcessId());
    }
    void TearDown() override {
        wiztest::EditSystem([&](WizardSystem &s) { s.connectionFolders = {}; });
        SetTestConnectionFolder(std::string());
        for (const std::string &f : m_written) DeleteFileA(f.c_str());
        RemoveTree(m_scratch);
        CoUninitialize();
    }
    // A connection item of the scratch folder.
    std::string AddItem(const std::string &name) {
        std::string path = m_scratch + "\\" + name;
        WriteFileText(path, "connection");
        return path;
    }
    std::string Lnk(const std::string &fileName) {
        std::string path = m_desktop + "\\" + fileName;
        m_written.push_back(path);
        return path;
    }

    std::string m_desktop, m_scratch, m_tag;
    std::vector<std::string> m_written;
};

TEST_F(ShortcutTest, NetworkConnectionsShortcutPointsAtTheEntrysItem) {
    VersionScope v(&kWinXp);
    MainWindowScope main;
    ASSERT_NE(main.hwnd(), nullptr);
    std::string name = "Quintel Connection" + m_tag;
    AddItem("Office" + m_tag);
    std::string item = AddItem(name);
    std::string lnk = Lnk(name + ".lnk");

    EXPECT_EQ(CreateConnectionShortcut(name.c_str()), S_OK);
    EXPECT_EQ(main.TakeCreateSteps(), 2);
    ASSERT_TRUE(FileExists(lnk)) << lnk;
    LinkInfo info = LoadLink(lnk);
    ASSERT_TRUE(info.loaded);
    EXPECT_EQ(lstrcmpiA(info.path.c_str(), item.c_str()), 0) << info.path << " vs " << item;
    EXPECT_EQ(info.arguments, "");
    EXPECT_EQ(info.description, "");
    EXPECT_EQ(info.workingDir, "");
    EXPECT_FALSE(FileExists(m_desktop + "\\Office" + m_tag + ".lnk"));
}

TEST_F(ShortcutTest, NetworkConnectionsNamesMatchOnlyInTheSameLetterCase) {
    VersionScope v(&kWin2000);
    MainWindowScope main;
    ASSERT_NE(main.hwnd(), nullptr);
    AddItem("Quintel Connection" + m_tag);
    std::string name = "QUINTEL CONNECTION" + m_tag;
    std::string lnk = Lnk(name + ".lnk");
    EXPECT_EQ(CreateConnectionShortcut(name.c_str()), S_FALSE) << "the result of the last fetch";
    EXPECT_EQ(main.TakeCreateSteps(), 2);
    EXPECT_FALSE(FileExists(lnk));
}

TEST_F(ShortcutTest, NetworkConnectionsWithoutTheFolderPostOneStepAndWriteNothing) {
    VersionScope v(&kWinXp);
    MainWindowScope main;
    ASSERT_NE(main.hwnd(), nullptr);
    wiztest::EditSystem([&](WizardSystem &s) { s.connectionFolders = kNoFolders; });
    std::string name = "Quintel Connection" + m_tag;
    AddItem(name);
    std::string lnk = Lnk(name + ".lnk");
    EXPECT_TRUE(FAILED(CreateConnectionShortcut(name.c_str())));
    EXPECT_EQ(main.TakeCreateSteps(), 1);
    EXPECT_FALSE(FileExists(lnk));
}

TEST_F(ShortcutTest, APathThatReaches260CharactersMakesNoShortcut) {
    MainWindowScope main;
    ASSERT_NE(main.hwnd(), nullptr);
    // desktop + "\" + name + ".lnk" = 260: one too many.
    size_t nameLen = 260 - m_desktop.size() - 1 - 4;
    std::string name = m_tag.substr(1) + std::string(nameLen - (m_tag.size() - 1), 'n');
    ASSERT_EQ(m_desktop.size() + 1 + name.size() + 4, 260u);
    {
        VersionScope v(&kWinXp);
        EXPECT_EQ(CreateConnectionShortcut(name.c_str()), 1);
        EXPECT_EQ(main.TakeCreateSteps(), 1);
    }
    {
        VersionScope v(&kWinMe);
        EXPECT_EQ(CreateConnectionShortcut(name.c_str()), 0);
        EXPECT_EQ(main.TakeCreateSteps(), 0);
    }
    std::string lnk = Lnk(name + ".lnk");
    EXPECT_FALSE(FileExists(lnk));
}

TEST_F(ShortcutTest, DialUpNetworkingShortcutMatchesIgnoringLetterCaseAndPostsNothing) {
    VersionScope v(&kWin98);
    MainWindowScope main;
    ASSERT_NE(main.hwnd(), nullptr);
    std::string item = AddItem("Quintel Connection" + m_tag);
    std::string name = "QUINTEL connection" + m_tag;
    std::string lnk = Lnk(name + ".lnk");
    EXPECT_EQ(CreateConnectionShortcut(name.c_str()), 0);
    EXPECT_EQ(main.TakeCreateSteps(), 0);
    ASSERT_TRUE(FileExists(lnk)) << lnk;
    LinkInfo info = LoadLink(lnk);
    ASSERT_TRUE(info.loaded);
    EXPECT_EQ(lstrcmpiA(info.path.c_str(), item.c_str()), 0) << info.path << " vs " << item;
}

TEST_F(ShortcutTest, DialUpNetworkingKeepsAnExtensionThatIsAlreadyThere) {
    VersionScope v(&kWinMe);
    std::string name = "Office" + m_tag;
    std::string item = AddItem(name);
    std::string given = Lnk(name + " Dial.LnK");
    Lnk(name + " Dial.LnK.lnk");
    std::string plain = Lnk(name + " Plain.lnk");
    EXPECT_TRUE(CreateDunShortcut(name.c_str(), given.c_str()));
    EXPECT_TRUE(FileExists(given));
    EXPECT_FALSE(FileExists(given + ".lnk"));
    EXPECT_TRUE(CreateDunShortcut(name.c_str(), (m_desktop + "\\" + name + " Plain").c_str()));
    EXPECT_TRUE(FileExists(plain));
    EXPECT_EQ(lstrcmpiA(LoadLink(given).path.c_str(), item.c_str()), 0);
}

TEST_F(ShortcutTest, DialUpNetworkingWithoutTheItemWritesNothing) {
    VersionScope v(&kWin98);
    AddItem("Office" + m_tag);
    std::string name = "Quintel Connection" + m_tag;
    std::string lnk = Lnk(name + ".lnk");
    EXPECT_FALSE(CreateDunShortcut(name.c_str(), (m_desktop + "\\" + name).c_str()));
    EXPECT_EQ(CreateShortcut9x(name.c_str()), 0);
    EXPECT_FALSE(FileExists(lnk));

    wiztest::EditSystem([&](WizardSystem &s) { s.connectionFolders = kNoFolders; });
    AddItem(name);
    IMalloc *alloc = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetMalloc(&alloc)));
    EXPECT_EQ(FindDunItem(name.c_str(), alloc), nullptr);
    alloc->Release();
    EXPECT_EQ(CreateShortcut9x(name.c_str()), 0);
    EXPECT_FALSE(FileExists(lnk));
}

TEST_F(ShortcutTest, FoundDialUpItemIsTheFolderListFollowedByTheItem) {
    std::string name = "Travel" + m_tag;
    AddItem(name);
    IMalloc *alloc = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetMalloc(&alloc)));
    IShellFolder *desktop = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetDesktopFolder(&desktop)));
    LPITEMIDLIST folder = ParseTestFolder(desktop);
    ASSERT_NE(folder, nullptr);
    LPITEMIDLIST found = FindDunItem(("travel" + m_tag).c_str(), alloc);
    ASSERT_NE(found, nullptr);
    UINT folderBytes = PidlSize(folder) - 2;
    ASSERT_GT(PidlSize(found), folderBytes + 2);
    EXPECT_EQ(std::memcmp(found, folder, folderBytes), 0);
    char path[MAX_PATH] = {0};
    ASSERT_TRUE(SHGetPathFromIDListA(found, path));
    EXPECT_EQ(lstrcmpiA(path, (m_scratch + "\\" + name).c_str()), 0) << path;
    alloc->Free(found);
    alloc->Free(folder);
    desktop->Release();
    alloc->Release();
}

}  // namespace
