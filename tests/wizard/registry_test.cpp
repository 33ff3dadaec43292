// The wizard's registry state in a private registry: the resume record
// with its protected password, the autostart value, the connection name
// and the registry key wrapper.
#include "registry_state.h"
#include "wizard_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace wiztest;

namespace {

const char kPassword[] = "s3cr3t-Pa55";

void Fill(WizardSettingsRecord &s) {
    std::memset(&s, 0, sizeof s);
    std::strcpy(s.Port, "COM3");
    s.SelAPN = 1;
    std::strcpy(s.APNName, "internet.example");
    std::strcpy(s.ModelName, "Lumo 900");
    std::strcpy(s.TelName, "*99***1#");
    std::strcpy(s.UserName, "web user");
    std::strcpy(s.userPsw, kPassword);
    s.SavePsw = 1;
}

bool Contains(const std::vector<BYTE> &hay, const std::string &needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

std::string Utf16Bytes(const std::string &ascii) {
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

class RegistryTest : public ::testing::Test {
protected:
    void TearDown() override { wiztest::EditSystem([&](WizardSystem &s) { s.passwordProtection = {}; }); }
    RegistrySandbox m_sandbox;
};

TEST_F(RegistryTest, ResumeRecordRoundTrip) {
    Fill(WizardSettings);
    SaveWizardSettings();
    std::memset(&WizardSettings, 0x5A, sizeof WizardSettings);
    ASSERT_EQ(LoadWizardSettings(), 1);
    WizardSettingsRecord expected;
    Fill(expected);
    EXPECT_STREQ(WizardSettings.Port, expected.Port);
    EXPECT_EQ(WizardSettings.SelAPN, 1);
    EXPECT_STREQ(WizardSettings.APNName, expected.APNName);
    EXPECT_STREQ(WizardSettings.ModelName, expected.ModelName);
    EXPECT_STREQ(WizardSettings.TelName, expected.TelName);
    EXPECT_STREQ(WizardSettings.UserName, expected.UserName);
    EXPECT_STREQ(WizardSettings.userPsw, kPassword);
    EXPECT_EQ(WizardSettings.SavePsw, 1);
}

TEST_F(RegistryTest, StoredValuesHaveTheirTypesAndTheTerminatingZero) {
    Fill(WizardSettings);
    WizardSettings.SavePsw = 0;
    SaveWizardSettings();
    struct Row {
        const char *name;
        const char *text;
    } rows[] = {{"Port", "COM3"},         {"APNName", "internet.example"}, {"ModelName", "Lumo 900"},
                {"TelName", "*99***1#"}, {"UserName", "web user"},          {"SavePsw", "0"},
                {"SelAPN", "1"}};
    for (const Row &r : rows) {
        DWORD type = 0;
        std::vector<BYTE> data;
        ASSERT_TRUE(RegReadRaw(HKEY_CURRENT_USER, kResumeKeyPath, r.name, &type, &data)) << r.name;
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << r.name;
        std::string expected(r.text, std::strlen(r.text) + 1);
        EXPECT_EQ(std::string(data.begin(), data.end()), expected) << r.name;
    }
}

TEST_F(RegistryTest, PasswordIsStoredProtectedNeverInTheClear) {
    Fill(WizardSettings);
    SaveWizardSettings();
    DWORD type = 0;
    std::vector<BYTE> sealed;
    ASSERT_TRUE(RegReadRaw(HKEY_CURRENT_USER, kResumeKeyPath, "userPsw", &type, &sealed));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_GT(sealed.size(), sizeof kPassword);
    EXPECT_FALSE(Contains(sealed, kPassword));
    EXPECT_FALSE(Contains(sealed, Utf16Bytes(kPassword)));
    // Nor does any other value of the record hold it.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kResumeKeyPath, 0, KEY_READ, &key), ERROR_SUCCESS);
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameLen = sizeof name;
        BYTE data[4096];
        DWORD dataLen = sizeof data;
        if (RegEnumValueA(key, i, name, &nameLen, nullptr, nullptr, data, &dataLen) != ERROR_SUCCESS) break;
        EXPECT_FALSE(Contains(std::vector<BYTE>(data, data + dataLen), kPassword)) << name;
    }
    RegCloseKey(key);
    // The system's protection restores it for this user.
    std::string clear;
    ASSERT_TRUE(UnprotectPassword(sealed, &clear));
    EXPECT_EQ(clear, kPassword);
}

TEST_F(RegistryTest, AlteredProtectedPasswordIsNotRestored) {
    Fill(WizardSettings);
    SaveWizardSettings();
    DWORD type = 0;
    std::vector<BYTE> sealed;
    ASSERT_TRUE(RegReadRaw(HKEY_CURRENT_USER, kResumeKeyPath, "userPsw", &type, &sealed));
    sealed[sealed.size() - 30] ^= 0x41;  // inside the cipher text or its check sum
    RegWriteRaw(HKEY_CURRENT_USER, kResumeKeyPath, "userPsw", REG_BINARY, sealed.data(),
                static_cast<DWORD>(sealed.size()));
    ASSERT_EQ(LoadWizardSettings(), 1);
    EXPECT_STREQ(WizardSettings.userPsw, "");
    EXPECT_STREQ(WizardSettings.UserName, "web user");
}

TEST_F(RegistryTest, ClearTextInThePasswordValueIsNotTakenAsAPassword) {
    Fill(WizardSettings);
    SaveWizardSettings();
    RegWriteString(HKEY_CURRENT_USER, kResumeKeyPath, "userPsw", kPassword);
    ASSERT_EQ(LoadWizardSettings(), 1);
    EXPECT_STREQ(WizardSettings.userPsw, "");
}

// A protection bound to a user, standing in for the system's on a system
// that has several users: what one user sealed, another cannot open.
std::string g_user = "alice";
bool userProtect(const std::string &clear, std::vector<BYTE> *sealed) {
    sealed->assign(g_user.begin(), g_user.end());
    sealed->push_back(0);
    for (char c : clear) sealed->push_back(static_cast<BYTE>(c ^ 0x5C));
    return true;
}
bool userUnprotect(const std::vector<BYTE> &sealed, std::string *clear) {
    std::string owner(reinterpret_cast<const char *>(sealed.data()), strnlen(reinterpret_cast<const char *>(sealed.data()), sealed.size()));
    if (owner != g_user) return false;
    clear->clear();
    for (size_t i = owner.size() + 1; i < sealed.size(); ++i) clear->push_back(static_cast<char>(sealed[i] ^ 0x5C));
    return true;
}
const PasswordProtection kUserProtection = {userProtect, userUnprotect};

TEST_F(RegistryTest, AnotherUserGetsNoPassword) {
    wiztest::EditSystem([&](WizardSystem &s) { s.passwordProtection = kUserProtection; });
    g_user = "alice";
    Fill(WizardSettings);
    SaveWizardSettings();
    g_user = "bob";
    ASSERT_EQ(LoadWizardSettings(), 1);
    EXPECT_STREQ(WizardSettings.userPsw, "");
    EXPECT_STREQ(WizardSettings.Port, "COM3");  // the rest of the record is there
    g_user = "alice";
    ASSERT_EQ(LoadWizardSettings(), 1);
    EXPECT_STREQ(WizardSettings.userPsw, kPassword);
}

bool failingProtect(const std::string &, std::vector<BYTE> *) { return false; }
bool failingUnprotect(const std::vector<BYTE> &, std::string *) { return false; }
const PasswordProtection kFailingProtection = {failingProtect, failingUnprotect};

TEST_F(RegistryTest, WithoutProtectionNoPasswordIsStoredAndAnOldOneGoes) {
    Fill(WizardSettings);
    SaveWizardSettings();
    ASSERT_TRUE(RegHasValue(HKEY_CURRENT_USER, kResumeKeyPath, "userPsw"));
    wiztest::EditSystem([&](WizardSystem &s) { s.passwordProtection = kFailingProtection; });
    SaveWizardSettings();
    EXPECT_FALSE(RegHasValue(HKEY_CURRENT_USER, kResumeKeyPath, "userPsw"));
    EXPECT_TRUE(RegHasValue(HKEY_CURRENT_USER, kResumeKeyPath, "Port"));
}

// The system's data protection as the wizard binds it, and as Windows 98
// and ME leave it: no crypt32.dll at all, or one without the two functions.
HMODULE loadByName(const char *name) { return ::LoadLibraryA(name); }
HMODULE loadNothing(const char *) { return nullptr; }
HMODULE loadKernelForCrypt(const char *) { return ::GetModuleHandleA("kernel32.dll"); }

TEST_F(RegistryTest, BoundDataProtectionRestoresThePasswordForTheSameUser) {
    const DataProtectionApi api = BindDataProtection(loadByName);
    ASSERT_NE(api.protect, nullptr);
    ASSERT_NE(api.unprotect, nullptr);
    std::vector<BYTE> sealed;
    ASSERT_TRUE(ProtectPasswordWith(api, kPassword, &sealed));
    EXPECT_FALSE(Contains(sealed, kPassword));
    std::string clear;
    ASSERT_TRUE(UnprotectPasswordWith(api, sealed, &clear));
    EXPECT_EQ(clear, kPassword);
}

DataProtectionApi g_absent;
bool absentProtect(const std::string &clear, std::vector<BYTE> *sealed) {
    return ProtectPasswordWith(g_absent, clear, sealed);
}
bool absentUnprotect(const std::vector<BYTE> &sealed, std::string *clear) {
    return UnprotectPasswordWith(g_absent, sealed, clear);
}

TEST_F(RegistryTest, WithoutDataProtectionTheRecordKeepsNoPassword) {
    const struct {
        const char *what;
        HMODULE (*load)(const char *);
    } cases[] = {
        {"no crypt32.dll", loadNothing},
        {"a crypt32.dll without the functions", loadKernelForCrypt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        g_absent = BindDataProtection(c.load);
        EXPECT_EQ(g_absent.protect, nullptr);
        EXPECT_EQ(g_absent.unprotect, nullptr);
        std::vector<BYTE> sealed{1, 2, 3};
        EXPECT_FALSE(ProtectPasswordWith(g_absent, kPassword, &sealed));
        EXPECT_EQ(sealed, (std::vector<BYTE>{1, 2, 3}));

        // A record saved by a start that had the protection ...
        wiztest::EditSystem([&](WizardSystem &s) { s.passwordProtection = {}; });
        Fill(WizardSettings);
        SaveWizardSettings();
        ASSERT_TRUE(RegHasValue(HKEY_CURRENT_USER, kResumeKeyPath, "userPsw"));
        // ... is saved again where it is missing: no password, in no form.
        wiztest::EditSystem([&](WizardSystem &s) { s.passwordProtection = {absentProtect, absentUnprotect}; });
        SaveWizardSettings();
        EXPECT_FALSE(RegHasValue(HKEY_CURRENT_USER, kResumeKeyPath, "userPsw"));
        for (const char *name : {"Port", "APNName", "ModelName", "TelName", "UserName", "SavePsw", "SelAPN"}) {
            DWORD type = 0;
            std::vector<BYTE> data;
            ASSERT_TRUE(RegReadRaw(HKEY_CURRENT_USER, kResumeKeyPath, name, &type, &data)) << name;
            EXPECT_FALSE(Contains(data, kPassword)) << name;
        }
        std::memset(&WizardSettings, 0x5A, sizeof WizardSettings);
        ASSERT_EQ(LoadWizardSettings(), 1);
        EXPECT_STREQ(WizardSettings.userPsw, "");
        EXPECT_STREQ(WizardSettings.UserName, "web user");
        EXPECT_EQ(WizardSettings.SavePsw, 1);
    }
}

TEST_F(RegistryTest, EmptyPasswordRoundTrips) {
    Fill(WizardSettings);
    WizardSettings.userPsw[0] = '\0';
    SaveWizardSettings();
    EXPECT_TRUE(RegHasValue(HKEY_CURRENT_USER, kResumeKeyPath, "userPsw"));
    ASSERT_EQ(LoadWizardSettings(), 1);
    EXPECT_STREQ(WizardSettings.userPsw, "");
    EXPECT_STREQ(WizardSettings.TelName, "*99***1#");
}

TEST_F(RegistryTest, WithoutAStoredRecordLoadGivesZeroAndAnEmptyRecord) {
    std::memset(&WizardSettings, 0x33, sizeof WizardSettings);
    EXPECT_EQ(LoadWizardSettings(), 0);
    WizardSettingsRecord zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&WizardSettings, &zero, sizeof zero), 0);
}

TEST_F(RegistryTest, ApnNameIsReadOnlyWithSelApn) {
    Fill(WizardSettings);
    WizardSettings.SelAPN = 0;
    SaveWizardSettings();
    ASSERT_TRUE(RegHasValue(HKEY_CURRENT_USER, kResumeKeyPath, "APNName"));
    ASSERT_EQ(LoadWizardSettings(), 1);
    EXPECT_EQ(WizardSettings.SelAPN, 0);
    EXPECT_STREQ(WizardSettings.APNName, "");
}

struct FlagCase {
    const char *text;  // null: value missing
    int value;
};

class RegistryFlagTest : public RegistryTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(RegistryFlagTest, FlagsCompareTheirFirstCharacterWithOne) {
    RegWriteString(HKEY_CURRENT_USER, kResumeKeyPath, "Port", "COM1");
    RegWriteString(HKEY_CURRENT_USER, kResumeKeyPath, "APNName", "apn");
    if (GetParam().text) {
        RegWriteString(HKEY_CURRENT_USER, kResumeKeyPath, "SavePsw", GetParam().text);
        RegWriteString(HKEY_CURRENT_USER, kResumeKeyPath, "SelAPN", GetParam().text);
    }
    ASSERT_EQ(LoadWizardSettings(), 1);
    EXPECT_EQ(WizardSettings.SavePsw, GetParam().value);
    EXPECT_EQ(WizardSettings.SelAPN, GetParam().value);
    EXPECT_STREQ(WizardSettings.APNName, GetParam().value ? "apn" : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryFlagTest,
                         ::testing::Values(FlagCase{"1", 1}, FlagCase{"10", 1}, FlagCase{"1 yes", 1},
                                           FlagCase{"0", 0}, FlagCase{"yes", 0}, FlagCase{" 1", 0},
                                           FlagCase{"", 0}, FlagCase{nullptr, 0}));

TEST_F(RegistryTest, TextsOf63CharactersFitAndLongerOnesLeaveTheFieldEmpty) {
    RegWriteString(HKEY_CURRENT_USER, kResumeKeyPath, "Port", std::string(63, 'p'));
    RegWriteString(HKEY_CURRENT_USER, kResumeKeyPath, "TelName", std::string(64, 't'));
    RegWriteString(HKEY_CURRENT_USER, kResumeKeyPath, "UserName", std::string(200, 'u'));
    // 64 bytes without a terminating zero do not fit either.
    std::string raw(64, 'm');
    RegWriteRaw(HKEY_CURRENT_USER, kResumeKeyPath, "ModelName", REG_SZ, raw.data(), 64);
    ASSERT_EQ(LoadWizardSettings(), 1);
    EXPECT_EQ(std::string(WizardSettings.Port), std::string(63, 'p'));
    EXPECT_STREQ(WizardSettings.TelName, "");
    EXPECT_STREQ(WizardSettings.UserName, "");
    EXPECT_STREQ(WizardSettings.ModelName, "");
}

TEST_F(RegistryTest, DeleteRemovesTheValuesAndTheKey) {
    Fill(WizardSettings);
    SaveWizardSettings();
    ASSERT_TRUE(RegHasKey(HKEY_CURRENT_USER, kResumeKeyPath));
    EXPECT_EQ(DeleteWizardSettings(), ERROR_SUCCESS);
    EXPECT_FALSE(RegHasKey(HKEY_CURRENT_USER, kResumeKeyPath));
    EXPECT_TRUE(RegHasKey(HKEY_CURRENT_USER, "Software\\Quintel"));
    EXPECT_EQ(LoadWizardSettings(), 0);
    EXPECT_EQ(DeleteWizardSettings(), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, AutoStartCommandQuotesThePath) {
    EXPECT_EQ(AutoStartCommand("C:\\Program Files\\Airvane\\Airvane.exe"),
              "\"C:\\Program Files\\Airvane\\Airvane.exe\" startup");
}

TEST_F(RegistryTest, SetAndClearAutoStart) {
    EXPECT_EQ(SetAutoStart(), ERROR_SUCCESS);
    char path[MAX_PATH] = {0};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_TRUE(RegReadRaw(HKEY_LOCAL_MACHINE, kRunKeyPath, kAutoStartValue, &type, &data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    std::string expected = "\"" + std::string(path) + "\" startup";
    EXPECT_EQ(std::string(data.begin(), data.end()), expected + std::string(1, '\0'));
    EXPECT_EQ(ClearAutoStart(), ERROR_SUCCESS);
    EXPECT_FALSE(RegHasValue(HKEY_LOCAL_MACHINE, kRunKeyPath, kAutoStartValue));
    EXPECT_EQ(ClearAutoStart(), ERROR_FILE_NOT_FOUND);
}

TEST(RegistryNoRunKeyTest, SetAutoStartWithoutTheRunKeyWritesNothing) {
    RegistrySandbox sandbox(false);
    EXPECT_EQ(SetAutoStart(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(RegHasKey(HKEY_LOCAL_MACHINE, kRunKeyPath));
    EXPECT_EQ(ClearAutoStart(), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ConnectionNameFallsBackToQuintelConnection) {
    EXPECT_EQ(ReadDefaultConnectionName(), "Quintel Connection");  // no key
    RegWriteString(HKEY_CURRENT_USER, kConnNameKeyPath, "Other", "x");
    EXPECT_EQ(ReadDefaultConnectionName(), "Quintel Connection");  // no value
    RegWriteString(HKEY_CURRENT_USER, kConnNameKeyPath, "GprsConnName", "");
    EXPECT_EQ(ReadDefaultConnectionName(), "Quintel Connection");  // empty
    RegWriteString(HKEY_CURRENT_USER, kConnNameKeyPath, "GprsConnName", "My GPRS");
    EXPECT_EQ(ReadDefaultConnectionName(), "My GPRS");
    // Read whatever its type.
    const char bin[] = "Binary Name";
    RegWriteRaw(HKEY_CURRENT_USER, kConnNameKeyPath, "GprsConnName", REG_BINARY, bin, sizeof bin);
    EXPECT_EQ(ReadDefaultConnectionName(), "Binary Name");
    // 259 characters fit the 260-byte buffer with its end.
    RegWriteString(HKEY_CURRENT_USER, kConnNameKeyPath, "GprsConnName", std::string(258, 'n'));
    EXPECT_EQ(ReadDefaultConnectionName(), std::string(258, 'n'));
}

TEST_F(RegistryTest, RegistryKeyOpenCreatesTheKey) {
    CRegistryKey key(TRUE);
    ASSERT_FALSE(RegHasKey(HKEY_CURRENT_USER, kInstalledConnKeyPath));
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kInstalledConnKeyPath));
    EXPECT_NE(key.key, nullptr);
    EXPECT_TRUE(RegHasKey(HKEY_CURRENT_USER, kInstalledConnKeyPath));
    EXPECT_EQ(key.WriteString("Connection0", "Quintel Connection"), ERROR_SUCCESS);
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_TRUE(RegReadRaw(HKEY_CURRENT_USER, kInstalledConnKeyPath, "Connection0", &type, &data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(data.size(), sizeof "Quintel Connection");
    // Opening again closes the first handle and opens the same key.
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kInstalledConnKeyPath));
    std::string text;
    EXPECT_EQ(key.ReadString("Connection0", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "Quintel Connection");
}

TEST_F(RegistryTest, RegistryKeyReadStringKeepsTheTextUnlessAFittingStringIsRead) {
    CRegistryKey key(FALSE);
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kInstalledConnKeyPath));
    key.WriteString("c127", std::string(127, 'a'));
    key.WriteString("c128", std::string(128, 'b'));
    DWORD number = 7;
    RegWriteRaw(HKEY_CURRENT_USER, kInstalledConnKeyPath, "dword", REG_DWORD, &number, sizeof number);
    std::string raw(128, 'r');
    RegWriteRaw(HKEY_CURRENT_USER, kInstalledConnKeyPath, "noend", REG_SZ, raw.data(), 128);

    std::string text = "keep";
    EXPECT_EQ(key.ReadString("c127", text), ERROR_SUCCESS);
    EXPECT_EQ(text, std::string(127, 'a'));
    struct Row {
        const char *name;
        LONG code;
    } rows[] = {{"c128", ERROR_MORE_DATA}, {"dword", ERROR_SUCCESS}, {"noend", ERROR_MORE_DATA},
                {"missing", ERROR_FILE_NOT_FOUND}};
    for (const Row &r : rows) {
        text = "keep";
        EXPECT_EQ(key.ReadString(r.name, text), r.code) << r.name;
        EXPECT_EQ(text, "keep") << r.name;
    }
}

TEST_F(RegistryTest, RegistryKeyDeleteValue) {
    CRegistryKey key(TRUE);
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kInstalledConnKeyPath));
    key.WriteString("Connection5", "gone");
    EXPECT_TRUE(key.DeleteValue("Connection5"));
    EXPECT_FALSE(key.DeleteValue("Connection5"));
    EXPECT_FALSE(RegHasValue(HKEY_CURRENT_USER, kInstalledConnKeyPath, "Connection5"));
}

TEST_F(RegistryTest, RegistryKeyWithoutAnOpenKeyFailsQuietly) {
    CRegistryKey key(TRUE);
    std::string text = "keep";
    EXPECT_NE(key.ReadString("Connection0", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "keep");
    EXPECT_NE(key.WriteString("Connection0", "x"), ERROR_SUCCESS);
    EXPECT_FALSE(key.DeleteValue("Connection0"));
}

}  // namespace
