// The phone-book layer against the remote-access stand-in: record sizes by
// Windows version, entries created, replaced, read back and deleted, dial
// parameters, name validation, enumerations and the restart request.
#include "ras_book.h"
#include "ras_test_support.h"
#include "registry_state.h"
#include "wizard_messages.h"
#include "wizard_test_support.h"

#include <gtest/gtest.h>

#include <raserror.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include "hubkit/hk_thread.h"

using namespace rastest;
using namespace wiztest;

namespace {

// ---- record sizes ----

struct SizeCase {
    // Doubles as the source of the test name, see SizeCaseName.
    const Version *version;  // nullptr: the version cannot be read
    // Filled positionally in the table below, in the order entry, create, dial, extensions, entry
    // name, connection, statistics. Reordering the fields of RasRecordSizes would silently shift
    // the expected numbers.
    RasRecordSizes sizes;
};

// Runs for the nullptr row too, so the pointer is tested before its name is read. Test names must
// be unique within a suite, which holds as long as a single row has no version.
std::string SizeCaseName(const ::testing::TestParamInfo<SizeCase> &info) {
    return info.param.version ? info.param.version->name : "Unreadable";
}

class RasRecordSizeTest : public ::testing::TestWithParam<SizeCase> {};

// Checks the seven sizes one by one, so a failure names the record that is wrong, and then the
// global entry size that a CRasBook sets up.
TEST_P(RasRecordSizeTest, EachRecordHasTheSizeOfItsSystem) {
    VersionScope v(GetParam().version);
    const RasRecordSizes &want = GetParam().sizes;
    RasRecordSizes got = CurrentRasRecordSizes();
    EXPECT_EQ(got.entry, want.entry);
    EXPECT_EQ(got.dialParamsCreate, want.dialParamsCreate);
    EXPECT_EQ(got.dialParamsDial, want.dialParamsDial);
    EXPECT_EQ(got.dialExtensions, want.dialExtensions);
    EXPECT_EQ(got.entryName, want.entryName);
    EXPECT_EQ(got.conn, want.conn);
    EXPECT_EQ(got.stats, want.stats);

    // The global survives from earlier tests. Zeroing it first proves that constructing the book
    // stores the size: under kWinXp it must go from 0 to 1768.
    g_dwRasEntrySize = 0;
    CRasBook book;
    EXPECT_EQ(g_dwRasEntrySize, want.entry);
}

// A Windows 9x platform with a version that no other row uses. Its expected row mixes two others:
// the entry record has 1672 bytes as for kWin95, while the remaining sizes (1052, 16, 264, 268, 0)
// are those of kWin98.
const Version kWin9xUnknown{"Win9xUnknown", VER_PLATFORM_WIN32_WINDOWS, 4, 95};

//                                       entry create dial  ext  name  conn stats
INSTANTIATE_TEST_SUITE_P(Versions, RasRecordSizeTest,
                         ::testing::Values(SizeCase{&kWin95, {1672, 1060, 1060, 28, 532, 704, 60}},
                                           SizeCase{&kWin98, {1768, 1060, 1052, 16, 264, 268, 0}},
                                           SizeCase{&kWinMe, {1768, 1060, 1052, 16, 264, 268, 0}},
                                           SizeCase{&kWinNt4, {1768, 1060, 1060, 28, 532, 692, 60}},
                                           SizeCase{&kWin2000, {2088, 1060, 1060, 28, 532, 692, 60}},
                                           SizeCase{&kWinXp, {1768, 1060, 1060, 28, 532, 704, 60}},
                                           SizeCase{&kWin2003, {1768, 1060, 1060, 28, 532, 704, 60}},
                                           SizeCase{&kWinVista, {1672, 1060, 1060, 28, 532, 704, 60}},
                                           SizeCase{&kWin9xUnknown, {1672, 1060, 1052, 16, 264, 268, 0}},
                                           SizeCase{nullptr, {1672, 1060, 1060, 28, 532, 704, 60}}),
                         SizeCaseName);

// ---- the phone book through the stand-in ----

class RasBookTest : public ::testing::Test {
protected:
    // A fatal failure here makes the framework skip the test body, so no test runs against an API
    // that failed to bind.
    void SetUp() override { ASSERT_TRUE(m_ras.ok()); }
    // The system hooks outlive a single test. Clearing the allocator here also covers tests that
    // leave early through an ASSERT, so a replaced allocator never reaches the next test.
    void TearDown() override { wiztest::EditSystem([&](WizardSystem &s) { s.allocRasEntry = nullptr; }); }

    std::string Book(const std::string &entry, const char *key) const { return BookValue(m_fake.Dir(), entry, key); }

    // Declared before m_ras, and so built before the API is bound and destroyed after it is
    // released. Keep this order.
    FakeRasSandbox m_fake;
    BoundRasApi m_ras;
};

// WithParamInterface rather than TestWithParam, because RasBookTest already derives from
// ::testing::Test and a second Test base would make the class ambiguous.
class RasBookVersionTest : public RasBookTest, public ::testing::WithParamInterface<const Version *> {};

// Creates one entry and checks it from three sides: the values stored in the phone book, the calls
// that were logged, and the record read back through CRasBook.
TEST_P(RasBookVersionTest, CreatedEntryHoldsTheModemSettingsAndTheDialParameters) {
    VersionScope v(GetParam());
    // Must follow the VersionScope, since the size depends on the version in force: 1768 under
    // kWin98, 2088 under kWin2000.
    const DWORD entrySize = CurrentRasRecordSizes().entry;
    ASSERT_TRUE(CreateRasEntry("Quintel Connection", "*99***1#", "gprs", "s3cr3t-pw", "modem", "Phone Modem #2",
                               TRUE, FALSE));

    EXPECT_EQ(BookNames(m_fake.Dir()), (std::vector<std::string>{"Quintel Connection"}));
    EXPECT_EQ(Book("Quintel Connection", "EntrySize"), std::to_string(entrySize));
    EXPECT_EQ(Book("Quintel Connection", "Options"), "0x05000110");
    EXPECT_EQ(Book("Quintel Connection", "NetProtocols"), "4");
    EXPECT_EQ(Book("Quintel Connection", "FramingProtocol"), "1");
    // The size for creating, not the one for dialling. Under kWin98 the two differ, 1060 against
    // 1052, so using the dialling size here would show up.
    EXPECT_EQ(Book("Quintel Connection", "DialParamsSize"), "1060");
    EXPECT_EQ(Book("Quintel Connection", "UserName"), "gprs");
    EXPECT_EQ(Book("Quintel Connection", "Password"), "s3cr3t-pw");

    std::string log = m_fake.CallLog();
    std::string size = std::to_string(entrySize);
    // Both numbers have to match: the size passed along with the call and the dwSize field inside
    // the record. A record filled in for one size and passed with another would fail here.
    EXPECT_NE(log.find("RasSetEntryPropertiesA Quintel Connection size=" + size + " dwSize=" + size),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("RasSetEntryDialParamsA Quintel Connection dwSize=1060 removePassword=0"), std::string::npos)
        << log;
    // The entry is written before its dial parameters.
    EXPECT_LT(log.find("RasSetEntryPropertiesA"), log.find("RasSetEntryDialParamsA"));
    EXPECT_EQ(log.find("s3cr3t-pw"), std::string::npos) << "the password must not reach any trace";

    // Read back with the record size of the same system.
    CRasBook book;
    RasEntryInfo info;
    ASSERT_EQ(book.ReadEntry("Quintel Connection", &info), 0u);
    EXPECT_EQ(info.localPhoneNumber, "*99***1#");
    EXPECT_EQ(info.deviceType, "modem");
    EXPECT_EQ(info.deviceName, "Phone Modem #2");
    EXPECT_EQ(info.options, 0x05000110u);
    // The same values as the stored texts above, now as numbers: "4" is RASNP_Ip and "1" is
    // RASFP_Ppp.
    EXPECT_EQ(info.netProtocols, static_cast<DWORD>(RASNP_Ip));
    EXPECT_EQ(info.framingProtocol, static_cast<DWORD>(RASFP_Ppp));
}

INSTANTIATE_TEST_SUITE_P(Versions, RasBookVersionTest,
                         ::testing::Values(&kWin95, &kWin98, &kWinMe, &kWinNt4, &kWin2000, &kWinXp, &kWin2003),
                         [](const ::testing::TestParamInfo<const Version *> &info) { return info.param->name; });

// One combination of the two flags of CreateRasEntry, with the option text and the password that
// the phone book must hold afterwards.
struct OptionCase {
    const char *name;
    BOOL gateway;
    BOOL removePassword;
    const char *options;
    const char *storedPassword;
};

// Uses the fixture with a fixed version, so that the flags are the one thing that varies between
// cases.
class RasBookOptionTest : public RasBookTest, public ::testing::WithParamInterface<OptionCase> {};

// The user name is expected in each case: removing the password must not drop the rest of the dial
// parameters.
TEST_P(RasBookOptionTest, GatewayAndPasswordFlagsReachThePhoneBook) {
    VersionScope v(&kWinXp);
    const OptionCase &c = GetParam();
    ASSERT_TRUE(CreateRasEntry("Office", "*99#", "user", "pw", "modem", "Phone Modem", c.gateway, c.removePassword));
    EXPECT_EQ(Book("Office", "Options"), c.options);
    EXPECT_EQ(Book("Office", "UserName"), "user");
    EXPECT_EQ(Book("Office", "Password"), c.storedPassword);
    EXPECT_NE(m_fake.CallLog().find(std::string("removePassword=") + (c.removePassword ? "1" : "0")),
              std::string::npos);
}

// The four combinations show that the flags act independently. The gateway adds 0x10 to the
// options, 0x05000100 becoming 0x05000110, and the password flag alone decides whether "pw" or an
// empty text is stored.
INSTANTIATE_TEST_SUITE_P(Flags, RasBookOptionTest,
                         ::testing::Values(OptionCase{"GatewayKeepPassword", TRUE, FALSE, "0x05000110", "pw"},
                                           OptionCase{"NoGatewayKeepPassword", FALSE, FALSE, "0x05000100", "pw"},
                                           OptionCase{"GatewayRemovePassword", TRUE, TRUE, "0x05000110", ""},
                                           OptionCase{"NoGatewayRemovePassword", FALSE, TRUE, "0x05000100", ""}),
                         [](const ::testing::TestParamInfo<OptionCase> &info) { return info.param.name; });

// Walks through a replacement: the name is reported as taken, the entry is deleted, the name is
// free again, and the new entry is created under it. Office stands by to show that a neighbour is
// left alone.
TEST_F(RasBookTest, AnExistingEntryIsReplacedAsTheWorkerDoes) {
    VersionScope v(&kWinXp);
    m_fake.AddEntry("Quintel Connection", "*99#");
    m_fake.AddEntry("Office", "0123");
    // An ASSERT, since the later steps prove nothing about replacing unless the entry was there to
    // begin with.
    ASSERT_EQ(ValidateRasEntryName("Quintel Connection"), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(DeleteRasEntry("Quintel Connection"), 0u);
    EXPECT_EQ(ValidateRasEntryName("Quintel Connection"), 0u);
    ASSERT_TRUE(CreateRasEntry("Quintel Connection", "*99***1#", "u2", "p2", "modem", "New Modem", TRUE, FALSE));

    CRasBook book;
    std::vector<std::string> names;
    ASSERT_EQ(book.EnumEntries(&names), 0u);
    // The whole list is compared, so a leftover duplicate of the replaced entry would fail as well
    // as a lost neighbour.
    EXPECT_EQ(names, (std::vector<std::string>{"Office", "Quintel Connection"}));
    RasEntryInfo info;
    ASSERT_EQ(book.ReadEntry("Quintel Connection", &info), 0u);
    EXPECT_EQ(info.localPhoneNumber, "*99***1#");
    EXPECT_EQ(info.deviceName, "New Modem");
    EXPECT_EQ(Book("Quintel Connection", "UserName"), "u2");
    EXPECT_EQ(Book("Office", "PhoneNumber"), "0123");
}

// Deletes the same name twice: the first call returns 0, the second the code for an entry that
// cannot be found. The free function, the method of CRasBook and ReadEntry must agree on that
// code.
TEST_F(RasBookTest, DeletionReportsTheSystemsCode) {
    m_fake.AddEntry("Quintel Connection");
    EXPECT_EQ(DeleteRasEntry("Quintel Connection"), 0u);
    EXPECT_TRUE(BookNames(m_fake.Dir()).empty());
    EXPECT_EQ(DeleteRasEntry("Quintel Connection"), static_cast<DWORD>(ERROR_CANNOT_FIND_PHONEBOOK_ENTRY));
    CRasBook book;
    EXPECT_EQ(book.DeleteEntry(nullptr, "Nowhere"), static_cast<DWORD>(ERROR_CANNOT_FIND_PHONEBOOK_ENTRY));
    RasEntryInfo info;
    EXPECT_EQ(book.ReadEntry("Quintel Connection", &info), static_cast<DWORD>(ERROR_CANNOT_FIND_PHONEBOOK_ENTRY));
}

struct NameCase {
    const char *name;
    DWORD result;
};

class RasValidateTest : public RasBookTest, public ::testing::WithParamInterface<NameCase> {};

// Asks through both overloads, without a phone book and with nullptr for it, and expects the same
// answer from each.
TEST_P(RasValidateTest, NamesAreTestedAgainstTheDefaultPhoneBook) {
    m_fake.AddEntry("Quintel Connection");
    EXPECT_EQ(ValidateRasEntryName(GetParam().name), GetParam().result);
    EXPECT_EQ(ValidateRasEntryName(nullptr, GetParam().name), GetParam().result);
}

// The second row shows that letter case does not make a name new. No name generator is given, so
// the framework numbers the cases; texts with spaces, dots or an empty name would not be valid
// test names.
INSTANTIATE_TEST_SUITE_P(Names, RasValidateTest,
                         ::testing::Values(NameCase{"Quintel Connection", ERROR_ALREADY_EXISTS},
                                           NameCase{"quintel connection", ERROR_ALREADY_EXISTS},
                                           NameCase{"Fresh Entry", 0}, NameCase{"", ERROR_INVALID_NAME},
                                           NameCase{"bad\\name", ERROR_INVALID_NAME},
                                           NameCase{".hidden", ERROR_INVALID_NAME},
                                           NameCase{"what?", ERROR_INVALID_NAME}));

// Running out of memory is told apart from a failed write: the creation returns FALSE before any
// call reaches the system, and no restart is prepared in the registry.
TEST_F(RasBookTest, AnEntryRecordThatCannotBeAllocatedTouchesNothing) {
    RegistrySandbox registry;
    VersionScope v(&kWinXp);
    wiztest::EditSystem([](WizardSystem &s) { s.allocRasEntry = [](std::size_t) -> void * { return nullptr; }; });
    EXPECT_FALSE(CreateRasEntry("Quintel Connection", "*99#", "u", "p", "modem", "Phone Modem", TRUE, FALSE));
    // An empty log means that not even the dial parameters were handed over, unlike after a failed
    // write, where they still are.
    EXPECT_EQ(m_fake.CallLog(), "");
    EXPECT_TRUE(BookNames(m_fake.Dir()).empty());
    EXPECT_FALSE(RegHasValue(HKEY_LOCAL_MACHINE, kRunKeyPath, kAutoStartValue));
    EXPECT_FALSE(RegHasKey(HKEY_CURRENT_USER, kResumeKeyPath));
}

TEST_F(RasBookTest, AnAllocatedEntryRecordHasTheChosenSizeAtLeast) {
    VersionScope v(&kWin2000);
    // Static so that the lambda below can write to it without a capture. It is set to 0 separately
    // because a static keeps its value when the test is repeated in one process.
    static std::size_t s_asked;
    s_asked = 0;
    wiztest::EditSystem([](WizardSystem &s) {
        s.allocRasEntry = [](std::size_t size) -> void * {
            s_asked = size;
            return std::malloc(size);
        };
    });
    EXPECT_TRUE(CreateRasEntry("Quintel Connection", "*99#", "u", "p", "modem", "Phone Modem", TRUE, FALSE));
    // Only a lower bound, as the buffer may be larger than the record. The size written to the
    // book is exact: 2088 for kWin2000.
    EXPECT_GE(s_asked, 2088u);
    EXPECT_EQ(Book("Quintel Connection", "EntrySize"), "2088");
}

// ---- the restart request ----

struct RestartProbe {
    std::string fakeDir;
    bool resumeStored = false;
    bool autoStartStored = false;
    std::string storedPort;
    bool dialParamsBeforeAnswer = true;
};

// Called through MainWindowScope while the worker is still waiting. State is read here and not
// after the test, because only now can it be told what was stored before the answer and what came
// later.
void InspectAtRestart(void *context) {
    auto probe = static_cast<RestartProbe *>(context);
    probe->resumeStored = RegHasKey(HKEY_CURRENT_USER, kResumeKeyPath);
    probe->storedPort = RegReadString(HKEY_CURRENT_USER, kResumeKeyPath, "Port");
    probe->autoStartStored = RegHasValue(HKEY_LOCAL_MACHINE, kRunKeyPath, kAutoStartValue);
    probe->dialParamsBeforeAnswer =
        ReadFileText(probe->fakeDir + "\\calls.log").find("RasSetEntryDialParamsA") != std::string::npos;
}

// The creation runs on a worker while this thread pumps messages. The worker waits until the
// window has answered, so the thread that owns the window has to stay free to handle the request.
TEST_F(RasBookTest, AFailedWriteAsksTheMainWindowForARestartOnceAndWaits) {
    // The window first: the display is set up through the real registry.
    MainWindowScope main;
    ASSERT_NE(main.hwnd(), nullptr);
    RegistrySandbox registry;
    VersionScope v(&kWinXp);
    // The settings are global, so they are cleared before use and again at the end. The port set
    // here must turn up in the resume key as "COM7".
    std::memset(&WizardSettings, 0, sizeof WizardSettings);
    std::strcpy(WizardSettings.Port, "COM7");
    std::strcpy(WizardSettings.ModelName, "Lumo 900");
    m_fake.SetControl("Fail", "SetEntryProperties", "621");

    RestartProbe probe;
    probe.fakeDir = m_fake.Dir();
    // Callback and context are set before the worker starts, so the request cannot arrive ahead of
    // them.
    main.onNeedRestart = InspectAtRestart;
    main.context = &probe;

    ASSERT_EQ(AppMainWindowHandle(), main.hwnd());
    // Atomic because the worker sets it while the pump polls it. The plain result needs no such
    // care: it is read only after join.
    std::atomic<bool> finished{false};
    BOOL result = TRUE;
    hk::Thread worker([&] {
        result = CreateRasEntry("Quintel Connection", "*99#", "user", "pw", "modem", "Phone Modem", TRUE, FALSE);
        finished = true;
    });
    bool done = main.PumpUntil([&] { return finished.load(); });
    // Joined before the ASSERT below, which may leave the test; the worker refers to locals of
    // this function and must have ended by then.
    worker.join();
    ASSERT_TRUE(done);

    // The result stays FALSE even though the dial parameters are written after the answer: the
    // failed entry decides.
    EXPECT_FALSE(result);
    EXPECT_EQ(main.needRestartCount, 1);
    EXPECT_EQ(main.needRestartThread, GetCurrentThreadId()) << "handled on the window's own thread";
    EXPECT_TRUE(probe.resumeStored);
    EXPECT_EQ(probe.storedPort, "COM7");
    EXPECT_TRUE(probe.autoStartStored);
    EXPECT_FALSE(probe.dialParamsBeforeAnswer) << "the worker waits for the answer before it goes on";
    // After the answer the dial parameters are still handed to the system.
    EXPECT_NE(m_fake.CallLog().find("RasSetEntryDialParamsA Quintel Connection dwSize=1060"), std::string::npos);
    EXPECT_EQ(main.TakeCreateSteps(), 0);
    std::memset(&WizardSettings, 0, sizeof WizardSettings);
}

// The counterpart of the failed write: no request to the window, no autostart value and no resume
// key.
TEST_F(RasBookTest, ASuccessfulWriteAsksForNoRestart) {
    MainWindowScope main;
    ASSERT_NE(main.hwnd(), nullptr);
    RegistrySandbox registry;
    VersionScope v(&kWinXp);
    EXPECT_TRUE(CreateRasEntry("Quintel Connection", "*99#", "user", "pw", "modem", "Phone Modem", TRUE, FALSE));
    MSG msg;
    // Finds a request that was posted and is still queued. One sent directly on this thread would
    // already have been handled, which the count below covers.
    EXPECT_FALSE(PeekMessageA(&msg, main.hwnd(), WM_NEED_RESTART, WM_NEED_RESTART, PM_NOREMOVE));
    EXPECT_EQ(main.needRestartCount, 0);
    EXPECT_FALSE(RegHasValue(HKEY_LOCAL_MACHINE, kRunKeyPath, kAutoStartValue));
    EXPECT_FALSE(RegHasKey(HKEY_CURRENT_USER, kResumeKeyPath));
}

// Only a failed entry write fails the creation. When the dial parameters are refused, the entry
// stays in the book without them and the result is still TRUE.
TEST_F(RasBookTest, FailedDialParametersDoNotFailTheCreation) {
    VersionScope v(&kWinXp);
    m_fake.SetControl("Fail", "SetEntryDialParams", "5");
    EXPECT_TRUE(CreateRasEntry("Quintel Connection", "*99#", "user", "pw", "modem", "Phone Modem", TRUE, FALSE));
    EXPECT_EQ(BookNames(m_fake.Dir()), (std::vector<std::string>{"Quintel Connection"}));
    EXPECT_EQ(Book("Quintel Connection", "HasDialParams"), "0");
}

// ---- enumerations and the properties dialog ----

struct EnumCase {
    const Version *version;
    DWORD entryName;
    DWORD conn;
};

class RasEnumTest : public RasBookTest, public ::testing::WithParamInterface<EnumCase> {};

// Lists three entries and two connections, then checks in the call log how the buffers grew.
TEST_P(RasEnumTest, EntriesAndConnectionsAreListedWithTheSystemsRecordSizes) {
    VersionScope v(GetParam().version);
    m_fake.AddEntry("Office");
    m_fake.AddEntry("Quintel Connection");
    m_fake.AddEntry("Travel");
    m_fake.AddConnection(0x4711, "Office");
    m_fake.AddConnection(0x4712, "Quintel Connection");

    CRasBook book;
    std::vector<std::string> names;
    ASSERT_EQ(book.EnumEntries(&names), 0u);
    EXPECT_EQ(names, (std::vector<std::string>{"Office", "Quintel Connection", "Travel"}));
    std::vector<RasActiveConnection> conns;
    ASSERT_EQ(book.EnumConnections(&conns), 0u);
    ASSERT_EQ(conns.size(), 2u);
    EXPECT_EQ(conns[0].handle, reinterpret_cast<HRASCONN>(0x4711));
    EXPECT_EQ(conns[0].entryName, "Office");
    EXPECT_EQ(conns[1].handle, reinterpret_cast<HRASCONN>(0x4712));
    EXPECT_EQ(conns[1].entryName, "Quintel Connection");

    // One record first, then the size that the system asked for.
    std::string log = m_fake.CallLog();
    // Under kWinXp the entries take 532 bytes and then 3 * 532 = 1596, the connections 704 and
    // then 2 * 704 = 1408. The line end in each search text keeps a longer number with the same
    // leading digits from matching.
    DWORD rec = GetParam().entryName, conn = GetParam().conn;
    EXPECT_NE(log.find("RasEnumEntriesA size=" + std::to_string(rec) + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("RasEnumEntriesA size=" + std::to_string(3 * rec) + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("RasEnumConnectionsA size=" + std::to_string(conn) + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("RasEnumConnectionsA size=" + std::to_string(2 * conn) + "\n"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Versions, RasEnumTest,
                         ::testing::Values(EnumCase{&kWin98, 264, 268}, EnumCase{&kWin2000, 532, 692},
                                           EnumCase{&kWinXp, 532, 704}),
                         [](const ::testing::TestParamInfo<EnumCase> &info) { return info.param.version->name; });

// The lists start with a stale name, so passing requires that EnumEntries empties the vector
// itself, both when the book is empty and when the call fails.
TEST_F(RasBookTest, EmptyListsAndFailuresYieldNoNames) {
    VersionScope v(&kWinXp);
    CRasBook book;
    std::vector<std::string> names{"stale"};
    EXPECT_EQ(book.EnumEntries(&names), 0u);
    EXPECT_TRUE(names.empty());
    m_fake.AddEntry("Office");
    // Set only after an entry exists, so the empty list comes from the failure and not from an
    // empty book.
    m_fake.SetControl("Fail", "EnumEntries", "612");
    names.push_back("stale");
    EXPECT_EQ(book.EnumEntries(&names), 612u);
    EXPECT_TRUE(names.empty());
    std::vector<RasActiveConnection> conns;
    EXPECT_EQ(book.EnumConnections(&conns), 0u);
    EXPECT_TRUE(conns.empty());
}

TEST(RasBookLiteTest, WithoutConnectionEnumerationNoConnectionIsListed) {
    FakeRasSandbox fake;
    BoundRasApi ras("RasapiLite.dll");
    ASSERT_TRUE(ras.ok());
    fake.AddConnection(0x4711, "Office");
    CRasBook book;
    std::vector<RasActiveConnection> conns;
    EXPECT_EQ(book.EnumConnections(&conns), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
    EXPECT_TRUE(conns.empty());
}

// With a module that cannot be loaded, the calls still return a code that callers can handle like
// any other failure.
TEST(RasBookUnboundTest, UnboundEntriesAnswerInsteadOfCrashing) {
    BoundRasApi ras("NoSuchModule.dll");
    EXPECT_FALSE(ras.ok());
    EXPECT_EQ(ValidateRasEntryName("Quintel Connection"), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
    EXPECT_EQ(DeleteRasEntry("Quintel Connection"), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
}

// Both names must appear in the log: a missing entry is not filtered out beforehand, so the code
// for it comes from the system call.
TEST_F(RasBookTest, ThePropertiesDialogIsAskedForTheNamedEntry) {
    m_fake.AddEntry("Quintel Connection");
    CRasBook book;
    EXPECT_EQ(book.EditEntry(nullptr, nullptr, "Quintel Connection"), 0u);
    EXPECT_EQ(book.EditEntry(nullptr, nullptr, "Missing"), static_cast<DWORD>(ERROR_CANNOT_FIND_PHONEBOOK_ENTRY));
    std::string log = m_fake.CallLog();
    EXPECT_NE(log.find("RasEditPhonebookEntryA Quintel Connection"), std::string::npos);
    EXPECT_NE(log.find("RasEditPhonebookEntryA Missing"), std::string::npos);
}

}  // namespace
