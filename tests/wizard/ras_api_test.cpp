// Binding of the remote-access entry points, and the remote-access
// stand-in that the wizard's tests dial with.
#include "ras_api.h"
#include "wizard_test_support.h"

#include <gtest/gtest.h>

#include <raserror.h>

#include <cstring>
#include <vector>

using namespace wiztest;

namespace {

const char *const kEntryNames[] = {
    "RasSetEntryDialParamsA", "RasSetEntryPropertiesA", "RasValidateEntryNameA", "RasEnumDevicesA",
    "RasGetEntryPropertiesA", "RasDeleteEntryA",        "RasDialA",              "RasGetConnectionStatistics",
    "RasEnumEntriesA",        "RasEditPhonebookEntryA", "RasHangUpA",            "RasGetErrorStringA",
    "RasEnumConnectionsA"};

void *Slot(const RasApiTable &t, int i) { return reinterpret_cast<void *const *>(&t)[i]; }

struct BindCase {
    const char *module;
    bool ok;
    const char *missing[3];
};

class RasBindTest : public ::testing::TestWithParam<BindCase> {};

TEST_P(RasBindTest, BindsEachEntryByItsExportNameInTableOrder) {
    static_assert(sizeof(RasApiTable) == 13 * sizeof(void *), "thirteen entries");
    HMODULE m = LoadLibraryA((BinDir() + "\\" + GetParam().module).c_str());
    ASSERT_NE(m, nullptr);
    RasApiTable t;
    std::memset(&t, 0x11, sizeof t);
    EXPECT_EQ(BindRasApi(m, &t), GetParam().ok);
    for (int i = 0; i < 13; ++i) {
        void *expected = reinterpret_cast<void *>(GetProcAddress(m, kEntryNames[i]));
        EXPECT_EQ(Slot(t, i), expected) << kEntryNames[i];
        bool shouldMiss = false;
        for (const char *name : GetParam().missing)
            if (name && std::strcmp(name, kEntryNames[i]) == 0) shouldMiss = true;
        EXPECT_EQ(Slot(t, i) == nullptr, shouldMiss) << kEntryNames[i];
    }
    FreeLibrary(m);
}

INSTANTIATE_TEST_SUITE_P(
    Modules, RasBindTest,
    ::testing::Values(BindCase{"Rasapi32.dll", true, {nullptr, nullptr, nullptr}},
                      BindCase{"RasapiLite.dll", true, {"RasGetConnectionStatistics", "RasEnumConnectionsA", nullptr}},
                      BindCase{"RasapiBroken.dll",
                               false,
                               {"RasGetConnectionStatistics", "RasEnumConnectionsA", "RasDialA"}}));

TEST(RasBindNullTest, NoModuleBindsNothing) {
    RasApiTable t;
    std::memset(&t, 0x11, sizeof t);
    EXPECT_FALSE(BindRasApi(nullptr, &t));
    for (int i = 0; i < 13; ++i) EXPECT_EQ(Slot(t, i), nullptr);
}

// The stand-in itself, driven through the bound table as the wizard will.
class FakeRasTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_module = LoadLibraryA((BinDir() + "\\Rasapi32.dll").c_str());
        ASSERT_NE(m_module, nullptr);
        ASSERT_TRUE(BindRasApi(m_module, &m_ras));
    }
    void TearDown() override {
        if (m_module) FreeLibrary(m_module);
    }
    DWORD WriteEntry(const char *name, const char *number) {
        std::vector<BYTE> buf(1768, 0);
        auto e = reinterpret_cast<RASENTRYA *>(buf.data());
        e->dwSize = 1768;
        e->dwfOptions = 0x05000110;
        std::strcpy(e->szLocalPhoneNumber, number);
        std::strcpy(e->szDeviceType, "modem");
        std::strcpy(e->szDeviceName, "Phone Modem");
        e->dwfNetProtocols = RASNP_Ip;
        e->dwFramingProtocol = RASFP_Ppp;
        return m_ras.RasSetEntryPropertiesA(nullptr, name, e, 1768, nullptr, 0);
    }
    std::vector<std::string> EnumEntries(DWORD recordSize) {
        std::vector<BYTE> buf(recordSize, 0);
        reinterpret_cast<RASENTRYNAMEA *>(buf.data())->dwSize = recordSize;
        DWORD size = recordSize, count = 0;
        DWORD r = m_ras.RasEnumEntriesA(nullptr, nullptr, reinterpret_cast<RASENTRYNAMEA *>(buf.data()), &size, &count);
        if (r == ERROR_BUFFER_TOO_SMALL) {
            buf.assign(size, 0);
            reinterpret_cast<RASENTRYNAMEA *>(buf.data())->dwSize = recordSize;
            r = m_ras.RasEnumEntriesA(nullptr, nullptr, reinterpret_cast<RASENTRYNAMEA *>(buf.data()), &size, &count);
        }
        std::vector<std::string> names;
        if (r != 0) return names;
        for (DWORD i = 0; i < count; ++i) names.push_back(reinterpret_cast<const char *>(buf.data() + i * recordSize + 4));
        return names;
    }
    FakeRasSandbox m_sandbox;
    HMODULE m_module = nullptr;
    RasApiTable m_ras;
};

TEST_F(FakeRasTest, PhoneBookEntriesAreWrittenListedAndDeleted) {
    EXPECT_EQ(m_ras.RasValidateEntryNameA(nullptr, "Quintel Connection"), 0u);
    EXPECT_EQ(m_ras.RasValidateEntryNameA(nullptr, ""), static_cast<DWORD>(ERROR_INVALID_NAME));
    ASSERT_EQ(WriteEntry("Quintel Connection", "*99***1#"), 0u);
    ASSERT_EQ(WriteEntry("Second", "*99#"), 0u);
    EXPECT_EQ(m_ras.RasValidateEntryNameA(nullptr, "Quintel Connection"), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(EnumEntries(532), (std::vector<std::string>{"Quintel Connection", "Second"}));
    EXPECT_EQ(EnumEntries(264), (std::vector<std::string>{"Quintel Connection", "Second"}));

    std::vector<BYTE> buf(1768, 0);
    auto e = reinterpret_cast<RASENTRYA *>(buf.data());
    e->dwSize = 1768;
    DWORD size = 1768;
    ASSERT_EQ(m_ras.RasGetEntryPropertiesA(nullptr, "Second", e, &size, nullptr, nullptr), 0u);
    EXPECT_STREQ(e->szLocalPhoneNumber, "*99#");
    EXPECT_EQ(e->dwfOptions, 0x05000110u);
    EXPECT_STREQ(e->szDeviceName, "Phone Modem");

    EXPECT_EQ(m_ras.RasDeleteEntryA(nullptr, "Second"), 0u);
    EXPECT_EQ(m_ras.RasDeleteEntryA(nullptr, "Second"), static_cast<DWORD>(ERROR_CANNOT_FIND_PHONEBOOK_ENTRY));
    EXPECT_EQ(EnumEntries(532), (std::vector<std::string>{"Quintel Connection"}));
}

TEST_F(FakeRasTest, WrongRecordSizesAreRefused) {
    std::vector<BYTE> buf(2088, 0);
    auto e = reinterpret_cast<RASENTRYA *>(buf.data());
    for (DWORD size : {1672u, 1768u, 2088u}) {
        e->dwSize = size;
        EXPECT_EQ(m_ras.RasSetEntryPropertiesA(nullptr, "Sized", e, size, nullptr, 0), 0u) << size;
    }
    e->dwSize = 1000;
    EXPECT_EQ(m_ras.RasSetEntryPropertiesA(nullptr, "Sized", e, 1000, nullptr, 0), static_cast<DWORD>(ERROR_INVALID_SIZE));
    RASDIALPARAMSA p;
    std::memset(&p, 0, sizeof p);
    p.dwSize = 1000;
    std::strcpy(p.szEntryName, "Sized");
    EXPECT_EQ(m_ras.RasSetEntryDialParamsA(nullptr, &p, FALSE), static_cast<DWORD>(ERROR_INVALID_SIZE));
}

TEST_F(FakeRasTest, StoredDialParametersDropThePasswordOnRequest) {
    ASSERT_EQ(WriteEntry("Quintel Connection", "*99#"), 0u);
    RASDIALPARAMSA p;
    std::memset(&p, 0, sizeof p);
    p.dwSize = 1060;
    std::strcpy(p.szEntryName, "Quintel Connection");
    std::strcpy(p.szUserName, "user");
    std::strcpy(p.szPassword, "pw");
    ASSERT_EQ(m_ras.RasSetEntryDialParamsA(nullptr, &p, TRUE), 0u);
    std::string pb = m_sandbox.Dir() + "\\phonebook.ini";
    char user[64] = {0}, pw[64] = {0};
    GetPrivateProfileStringA("Entry0", "UserName", "", user, sizeof user, pb.c_str());
    GetPrivateProfileStringA("Entry0", "Password", "", pw, sizeof pw, pb.c_str());
    EXPECT_STREQ(user, "user");
    EXPECT_STREQ(pw, "");
}

TEST_F(FakeRasTest, FailuresAreSteeredByTheControlFile) {
    m_sandbox.SetControl("Fail", "SetEntryProperties", "621");
    EXPECT_EQ(WriteEntry("Quintel Connection", "*99#"), 621u);
    EXPECT_NE(m_sandbox.CallLog().find("RasSetEntryPropertiesA Quintel Connection size=1768"), std::string::npos);
}

// A window that collects the dial notifications.
struct DialEvents {
    std::vector<std::pair<WPARAM, LPARAM>> events;
    UINT message = 0;
};

LRESULT CALLBACK CollectProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    auto ev = reinterpret_cast<DialEvents *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (ev && msg == ev->message) {
        ev->events.emplace_back(w, l);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, w, l);
}

HWND MakeCollector(DialEvents *ev) {
    WNDCLASSA wc;
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = CollectProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "AvDialCollector";
    RegisterClassA(&wc);
    HWND h = CreateWindowA("AvDialCollector", "", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(ev));
    return h;
}

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

TEST_F(FakeRasTest, DialPostsEachStateAndConnects) {
    ASSERT_EQ(WriteEntry("Quintel Connection", "*99#"), 0u);
    m_sandbox.SetControl("Dial", "States", "0,1,2,8192");
    m_sandbox.SetControl("Stats", "BytesXmited", "1234567");
    m_sandbox.SetControl("Stats", "Bps", "115200");
    DialEvents ev;
    ev.message = RegisterWindowMessageA("RasDialEvent");
    HWND h = MakeCollector(&ev);
    RASDIALEXTENSIONS ext;
    std::memset(&ext, 0, sizeof ext);
    ext.dwSize = 28;
    RASDIALPARAMSA p;
    std::memset(&p, 0, sizeof p);
    p.dwSize = 1060;
    std::strcpy(p.szEntryName, "Quintel Connection");
    HRASCONN conn = nullptr;
    ASSERT_EQ(m_ras.RasDialA(&ext, nullptr, &p, 0xFFFFFFFF, h, &conn), 0u);
    EXPECT_NE(conn, nullptr);
    Pump();
    ASSERT_EQ(ev.events.size(), 4u);
    EXPECT_EQ(ev.events[0].first, 0u);
    EXPECT_EQ(ev.events[3].first, 0x2000u);
    for (auto &e : ev.events) EXPECT_EQ(e.second, 0);

    std::vector<BYTE> buf(704, 0);
    reinterpret_cast<RASCONNA *>(buf.data())->dwSize = 704;
    DWORD size = 704, count = 0;
    ASSERT_EQ(m_ras.RasEnumConnectionsA(reinterpret_cast<RASCONNA *>(buf.data()), &size, &count), 0u);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(*reinterpret_cast<HRASCONN *>(buf.data() + 4), conn);
    EXPECT_STREQ(reinterpret_cast<const char *>(buf.data() + 8), "Quintel Connection");

    RAS_STATS stats;
    std::memset(&stats, 0, sizeof stats);
    stats.dwSize = 60;
    ASSERT_EQ(m_ras.RasGetConnectionStatistics(conn, &stats), 0u);
    EXPECT_EQ(stats.dwBytesXmited, 1234567u);
    EXPECT_EQ(stats.dwBps, 115200u);

    EXPECT_EQ(m_ras.RasHangUpA(conn), 0u);
    EXPECT_EQ(m_ras.RasGetConnectionStatistics(conn, &stats), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    size = 704;
    ASSERT_EQ(m_ras.RasEnumConnectionsA(reinterpret_cast<RASCONNA *>(buf.data()), &size, &count), 0u);
    EXPECT_EQ(count, 0u);
    DestroyWindow(h);
}

TEST_F(FakeRasTest, DialErrorIsPostedWithTheFixedMessageAndLeavesNoConnection) {
    ASSERT_EQ(WriteEntry("Quintel Connection", "*99#"), 0u);
    m_sandbox.SetControl("Dial", "States", "0,1,2,8192");
    m_sandbox.SetControl("Dial", "ErrorAt", "2");
    m_sandbox.SetControl("Dial", "Error", "678");
    m_sandbox.SetControl("Dial", "Message", "fixed");
    DialEvents ev;
    ev.message = WM_RASDIALEVENT;
    HWND h = MakeCollector(&ev);
    RASDIALPARAMSA p;
    std::memset(&p, 0, sizeof p);
    p.dwSize = 1052;
    std::strcpy(p.szEntryName, "Quintel Connection");
    HRASCONN conn = nullptr;
    ASSERT_EQ(m_ras.RasDialA(nullptr, nullptr, &p, 0xFFFFFFFF, h, &conn), 0u);
    Pump();
    ASSERT_EQ(ev.events.size(), 3u);
    EXPECT_EQ(ev.events[2].first, 2u);
    EXPECT_EQ(ev.events[2].second, 678);
    char text[1024] = {0};
    EXPECT_EQ(m_ras.RasGetErrorStringA(678, text, sizeof text), 0u);
    EXPECT_STREQ(text, "Remote access error 678.");
    std::vector<BYTE> buf(268, 0);
    reinterpret_cast<RASCONNA *>(buf.data())->dwSize = 268;
    DWORD size = 268, count = 9;
    ASSERT_EQ(m_ras.RasEnumConnectionsA(reinterpret_cast<RASCONNA *>(buf.data()), &size, &count), 0u);
    EXPECT_EQ(count, 0u);
    DestroyWindow(h);
}

TEST_F(FakeRasTest, ConnectionsSetUpByATestAreReported) {
    m_sandbox.AddConnection(0x4711, "Office");
    m_sandbox.AddConnection(0x4712, "Quintel Connection");
    std::vector<BYTE> buf(692, 0);
    reinterpret_cast<RASCONNA *>(buf.data())->dwSize = 692;
    DWORD size = 692, count = 0;
    EXPECT_EQ(m_ras.RasEnumConnectionsA(reinterpret_cast<RASCONNA *>(buf.data()), &size, &count),
              static_cast<DWORD>(ERROR_BUFFER_TOO_SMALL));
    EXPECT_EQ(size, 2u * 692u);
    buf.assign(size, 0);
    reinterpret_cast<RASCONNA *>(buf.data())->dwSize = 692;
    ASSERT_EQ(m_ras.RasEnumConnectionsA(reinterpret_cast<RASCONNA *>(buf.data()), &size, &count), 0u);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(reinterpret_cast<const char *>(buf.data() + 8), "Office");
    EXPECT_STREQ(reinterpret_cast<const char *>(buf.data() + 692 + 8), "Quintel Connection");
}

}  // namespace
