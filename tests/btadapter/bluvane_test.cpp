// The Bluetooth adapter on the simulated stack, on the virtual clock: the
// Sock table and options, device selection (latest device, inquiry, the
// chooser), service discovery, the RFCOMM connection, receiving, sending,
// destroy and the library unload.
#include <cstring>
#include <string>
#include <vector>

#include "bluvane_lib.h"
#include "bv_fixture.h"
#include "bv_os.h"
#include "hubkit/hk_result.h"
#include "hubkit/stdout.h"
#include "pairpick_fake.h"

namespace bv_test {
namespace {

using qt_sim::SimDevice;
using qt_sim::SimRecord;

// ---- the Sock table and its options ---------------------------------------------

TEST_F(BluvaneTest, FillsTheSockWordsOfTheTransport) {
    Sock *s = newAdapter();
    ASSERT_NE(s, nullptr);
    // The table is read as 18 plain pointers, so the check fixes the layout as well as the
    // contents: nine words are filled and the other nine must be null.
    void *const *w = reinterpret_cast<void *const *>(s);
    for (int i = 0; i < 18; ++i) {
        const bool filled = i == 0 || i == 1 || i == 3 || i == 4 || i == 5 || i == 9 || i == 11 ||
                            i == 14 || i == 15;
        EXPECT_EQ(w[i] != nullptr, filled) << "word " << i;
    }
    EXPECT_EQ(s->w3(s), 0);
    EXPECT_TRUE(trace.contains("): new metex="));
    // Searching backwards from position 0 can match only at the very start, so the trace has to
    // begin with this prefix.
    EXPECT_EQ(trace.text().rfind("WidCom(", 0), 0u);
}

TEST_F(BluvaneTest, ServiceTypesChooseTheirServiceClass) {
    const struct {
        int type;
        uint16_t cls;
    } rows[] = {{1, 0x1101}, {2, 0x1106}, {3, 0x1104}, {4, 0x1105}};
    // Each pass offers one service, of the class that belongs to the type. A wrong mapping, such
    // as type 2 searching for 0x1104, would find no record and fail the connect.
    for (const auto &row : rows) {
        stack.clearDevices();
        stack.addDevice(phone("Phone", 0x01, {{"Service", 5, row.cls}}));
        Sock *s = newAdapter(row.type);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(connect(s), 0) << row.type;
        EXPECT_EQ(stack.lastDiscoveryClass(), row.cls) << row.type;
        destroy(s);
    }
    // Types run from 1 to 4. The values just outside give no adapter, whether the name filter is
    // empty or null.
    EXPECT_EQ(WidBt_new(0, ""), nullptr);
    EXPECT_EQ(WidBt_new(5, nullptr), nullptr);
}

TEST_F(BluvaneTest, SocketOptions) {
    Sock *s = newAdapter();
    int v = -1;
    EXPECT_EQ(s->getsockopt(s, 0xFFFF, 0x1006, &v, 4), 0);
    EXPECT_EQ(v, 30000);
    const struct {
        int set, got;
    } timeouts[] = {{1000, 3000}, {2999, 3000}, {3000, 3000}, {45000, 45000}, {-5, 3000}};
    for (const auto &row : timeouts) {
        int in = row.set;
        EXPECT_EQ(s->setsockopt(s, 0xFFFF, 0x1006, &in, 4), 0);
        EXPECT_EQ(s->getsockopt(s, 0xFFFF, 0x1006, &v, 4), 0);
        EXPECT_EQ(v, row.got) << row.set;
    }
    // The trace switch is normalised: any value that is not zero, here 7, reads back as 1.
    int on = 7;
    EXPECT_EQ(s->setsockopt(s, 0xFFFF, 1, &on, 4), 0);
    EXPECT_EQ(s->getsockopt(s, 0xFFFF, 1, &v, 4), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(s->getsockopt(s, 0xFFFF, 1, nullptr, 4), 0);
    // Option 0x1005 is accepted but not stored. Starting v at 5 shows that the 0 read back was
    // really written by the call.
    v = 5;
    EXPECT_EQ(s->setsockopt(s, 0xFFFF, 0x1005, &v, 4), 0);
    EXPECT_EQ(s->getsockopt(s, 0xFFFF, 0x1005, &v, 4), 0);
    EXPECT_EQ(v, 0);
    // An unknown level and an unknown option give the same result, and so does a null value when
    // the time-out is set.
    EXPECT_EQ(s->getsockopt(s, 1, 0x1006, &v, 4), HK_ERR_UNKNOWN_OPTION);
    EXPECT_EQ(s->getsockopt(s, 0xFFFF, 2, &v, 4), HK_ERR_UNKNOWN_OPTION);
    EXPECT_EQ(s->setsockopt(s, 6, 1, &v, 4), HK_ERR_UNKNOWN_OPTION);
    EXPECT_EQ(s->setsockopt(s, 0xFFFF, 0x1007, &v, 4), HK_ERR_UNKNOWN_OPTION);
    EXPECT_EQ(s->setsockopt(s, 0xFFFF, 0x1006, nullptr, 4), HK_ERR_UNKNOWN_OPTION);
}

TEST_F(BluvaneTest, NeverConnectedSendRecvAndDisconnectDoNothing) {
    Sock *s = newAdapter();
    char buf[16];
    EXPECT_EQ(s->send(s, "AT\r", 3, 0), 0);
    EXPECT_EQ(s->recv(s, buf, sizeof buf, 0), 0);
    EXPECT_EQ(disconnect(s), 0);
    // An adapter that never connected skips the pause and the trace line of a real disconnect, and
    // send and recv report 0 instead of an error.
    EXPECT_TRUE(clock.sleeps().empty());
    EXPECT_FALSE(trace.contains("disc, thread-id"));
    EXPECT_EQ(stack.portOpens(), 0);
}

// ---- connecting ------------------------------------------------------------------

TEST_F(BluvaneTest, FirstConnectInquiresDiscoversAndConnects) {
    // The dial-up record comes first but has another class, so channel 3 proves that the choice
    // goes by service class and not by position.
    stack.addDevice(phone("Phone", 0x01, {{"Dial-up Networking", 1, 0x1103}, {"Serial Port", 3, 0x1101}}));
    Sock *s = newAdapter();
    ASSERT_EQ(connect(s), 0);
    EXPECT_EQ(stack.inquiries(), 1);
    EXPECT_EQ(stack.inquiryStops(), 0);  // the stack reported the inquiry complete
    // A single device found is taken without asking the user.
    EXPECT_EQ(PairpickFake_calls(), 0);
    EXPECT_EQ(stack.discoveries(), 1);
    EXPECT_EQ(stack.lastScn(), 3);
    EXPECT_EQ(stack.lastMtu(), 127);
    EXPECT_EQ(stack.lastPortAddress().b[5], 0x01);
    EXPECT_EQ(stack.securityNames(), std::vector<std::string>{"Serial Port"});
    const std::string t = trace.text();
    for (const char *piece : {"): Inquiring...\n", "): Found dev: Phone: ", "): Dev selected: Phone: ",
                              "00 1A 2B 3C 4D 01\n", "): Discovering...\n", "): Find best result...\n",
                              "): 0: Svc(Serial Port)\n", "): Select: SVC(Serial Port), SCN(3)\n",
                              "): conn, thread-id="}) {
        EXPECT_NE(t.find(piece), std::string::npos) << piece;
    }
    // The inquiry took until the stack's complete event (2000 ms), then
    // the discovery (500 ms) and the connection (200 ms), then 1000 ms.
    EXPECT_EQ(pausesOf(1000), 1);
    // The stages add up to 3700 ms. The upper bound of 4100 ms leaves 400 ms for waits that notice
    // an event only at their next polling step.
    EXPECT_GE(clock.sleptMs(), 2000u + 500u + 200u + 1000u);
    EXPECT_LT(clock.sleptMs(), 2000u + 500u + 200u + 1000u + 400u);
    BtAddr latest{};
    char name[256];
    // The latest device is kept by the library and not by the adapter, which is what lets another
    // adapter use it.
    ASSERT_EQ(BluvaneLib_readLatest(&latest, name), 0);
    EXPECT_EQ(latest.b[5], 0x01);
    EXPECT_STREQ(name, "Phone");
    // Connected already: at once.
    clock.clearSleeps();
    EXPECT_EQ(connect(s), 0);
    EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(BluvaneTest, SecondAdapterUsesTheLatestDeviceWithoutInquiry) {
    ASSERT_NE(connectedAdapter(), nullptr);
    Sock *second = newAdapter();
    ASSERT_EQ(connect(second), 0);
    // The counters run on from the first adapter: the inquiry count stays at 1, while discovery
    // rises to 2 because the second adapter has no channel of its own yet.
    EXPECT_EQ(stack.inquiries(), 1);
    EXPECT_EQ(stack.discoveries(), 2);
    EXPECT_TRUE(trace.contains("): Use latest-dev: Phone: 00 1A 2B 3C 4D 01\n"));
    EXPECT_FALSE(trace.contains("Inquiring"));
}

TEST_F(BluvaneTest, ReconnectRetriesTheKeptDeviceAndChannel) {
    Sock *s = connectedAdapter();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(disconnect(s), 0);
    // A disconnect of a live link costs one pause of three seconds.
    EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>{3000});
    EXPECT_TRUE(trace.contains("): disc, thread-id="));
    ASSERT_EQ(connect(s), 0);
    EXPECT_TRUE(trace.contains("): retry prev dev conn (Phone, Serial Port, 3)..."));
    EXPECT_TRUE(trace.contains("): conn succ\n"));
    // The adapter keeps device, service name and channel across the disconnect, so the second
    // connection opens a port without a new inquiry or discovery.
    EXPECT_EQ(stack.discoveries(), 1);
    EXPECT_EQ(stack.inquiries(), 1);
    EXPECT_EQ(stack.portOpens(), 2);
}

TEST_F(BluvaneTest, FailedRetryGoesOnWithTheLatestDeviceAndANewDiscovery) {
    Sock *s = connectedAdapter();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(disconnect(s), 0);
    // The phone moved its serial service to channel 4.
    stack.clearDevices();
    // The address stays the same and only the channel changes. The retry on channel 3 is refused,
    // then the second discovery on the latest device finds channel 4.
    stack.addDevice(phone("Phone", 0x01, {{"Serial Port", 4, 0x1101}}));
    ASSERT_EQ(connect(s), 0);
    EXPECT_TRUE(trace.contains("retry prev dev conn"));
    EXPECT_TRUE(trace.contains("disc-ind (SCN=3)"));
    EXPECT_TRUE(trace.contains("): Use latest-dev: Phone: "));
    EXPECT_EQ(stack.discoveries(), 2);
    EXPECT_EQ(stack.inquiries(), 1);
    EXPECT_EQ(stack.lastScn(), 4);
}

TEST_F(BluvaneTest, FailedFullConnectForgetsTheLatestDevice) {
    Sock *s = connectedAdapter();
    ASSERT_NE(s, nullptr);
    // Destroying the adapter drops its kept channel but not the library's latest device, so the
    // next adapter starts from that device and goes straight to the failing discovery.
    destroy(s);
    stack.discoveryResult = 3;
    Sock *second = newAdapter();
    EXPECT_EQ(connect(second), HK_ERR_NOT_FOUND);
    EXPECT_TRUE(trace.contains("): Discovery err result: 3\n"));
    BtAddr latest{};
    char name[256];
    EXPECT_EQ(BluvaneLib_readLatest(&latest, name), HK_ERR_NOT_FOUND);
    stack.discoveryResult = 0;
    ASSERT_EQ(connect(second), 0);
    // One inquiry belongs to the first adapter and one to this last connect. The failed connect in
    // between made none, but it forgot the latest device, which forces the new search.
    EXPECT_EQ(stack.inquiries(), 2);
}

TEST_F(BluvaneTest, NoDeviceInRangeGivesTimeOutAfterTheInquiry) {
    Sock *s = newAdapter();
    // An inquiry that ends with no device has a result of its own, distinct from the
    // HK_ERR_TIMEOUT of a connection that is never answered.
    EXPECT_EQ(connect(s), HK_ERR_NOTHING_FOUND);
    EXPECT_EQ(stack.discoveries(), 0);
    EXPECT_EQ(stack.portOpens(), 0);
    EXPECT_GE(clock.sleptMs(), 2000u);
    EXPECT_LT(clock.sleptMs(), 2200u);
}

TEST_F(BluvaneTest, InquiryWithoutCompleteEventEndsAfterNineSeconds) {
    stack.inquiryNeverEnds = true;
    stack.addDevice(phone("Phone", 0x01));
    Sock *s = newAdapter();
    // The phone reported before the limit is still used, although the stack never said that the
    // inquiry was complete.
    EXPECT_EQ(connect(s), 0);
    EXPECT_EQ(stack.inquiryStops(), 1);
    // At least 90, because discovery and connection wait in steps of 100 ms too. The second half,
    // with no device to go on with, sees exactly 90 steps, or 9000 ms.
    EXPECT_GE(pausesOf(100), 90);

    stack.clearDevices();
    Sock *other = newAdapter();
    // Without this the second adapter would start from the remembered phone and skip the inquiry
    // under test.
    BluvaneLib_forgetLatest(stack.lastPortAddress(), "Phone");
    clock.clearSleeps();
    EXPECT_EQ(connect(other), HK_ERR_NOTHING_FOUND);
    EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>(90, 100));
}

TEST_F(BluvaneTest, StackFaultsOfTheLocalDevice) {
    Sock *s = newAdapter();
    stack.absent = true;
    EXPECT_EQ(connect(s), HK_ERR_FAILED);
    EXPECT_TRUE(trace.contains("): StartInQuiry fail, maybe no bt-dev\n"));
    // A missing stack is reported at once, without the retries that a local device which is not
    // ready gets.
    EXPECT_TRUE(clock.sleeps().empty());
    stack.absent = false;

    // A local device that never becomes ready is asked 20 times, a second
    // apart.
    stack.notReadyAsks = 25;
    // The device would be ready only after 25 asks, more than the 20 made, so the connect gives up
    // after 20 pauses of one second.
    EXPECT_EQ(connect(s), HK_ERR_FAILED);
    EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>(20, 1000));
    stack.notReadyAsks = 0;
    stack.inquiryStartFails = true;
    EXPECT_EQ(connect(s), HK_ERR_FAILED);
    EXPECT_EQ(stack.inquiries(), 0);
}

TEST_F(BluvaneTest, DevicesReportedByTheInquiry) {
    SimDevice twice = phone("Twice", 0x01);
    // A repeat is judged by address and name together: the same pair is dropped, while the same
    // address under a new name gets a second entry.
    twice.alsoReportedAs = {"Twice"};
    SimDevice renamed = phone("Old name", 0x02);
    renamed.alsoReportedAs = {"New name"};
    SimDevice nameless = phone("", 0x03);
    nameless.named = false;
    stack.addDevice(twice);
    stack.addDevice(renamed);
    stack.addDevice(nameless);
    // The cancelling answer ends the connect right after the chooser has been given its list,
    // which is all this test needs.
    PairpickFake_answer(-1, "");
    Sock *s = newAdapter();
    EXPECT_EQ(connect(s), HK_ERR_CANCELLED);
    // An entry holds the address in capitals without separators, a semicolon, then the text with
    // the address again in lower case. A device without a name is shown as unknown.
    EXPECT_EQ(chooserList(),
              "001A2B3C4D01;Twice  (00:1a:2b:3c:4d:01)\r\n"
              "001A2B3C4D02;Old name  (00:1a:2b:3c:4d:02)\r\n"
              "001A2B3C4D02;New name  (00:1a:2b:3c:4d:02)\r\n"
              "001A2B3C4D03;unknown  (00:1a:2b:3c:4d:03)\r\n");
    EXPECT_TRUE(trace.contains("): dev(Twice) repeat, ignored\n"));
}

TEST_F(BluvaneTest, The129thDeviceIsIgnored) {
    for (int i = 0; i < 129; ++i) {
        SimDevice d = phone("Dev" + std::to_string(i), static_cast<uint8_t>(i));
        // The index fits in the last byte up to 128, so this byte is 0 for every device and all
        // 129 addresses differ.
        d.address.b[4] = static_cast<uint8_t>(i >> 8);
        stack.addDevice(d);
    }
    stack.foundStepMs = 10;
    PairpickFake_answer(-1, "");
    Sock *s = newAdapter();
    EXPECT_EQ(connect(s), HK_ERR_CANCELLED);
    const std::string list = chooserList();
    // The list holds 128 devices, Dev0 to Dev127. The one device beyond it leaves a single trace
    // line and does not disturb the others.
    EXPECT_EQ(countOf(list, "\r\n"), 128);
    EXPECT_NE(list.find(";Dev127  ("), std::string::npos);
    EXPECT_EQ(list.find(";Dev128  ("), std::string::npos);
    EXPECT_EQ(countOf(trace.text(), "): too much bluetooth device found\n"), 1);
}

TEST_F(BluvaneTest, ChooserPicksAmongTwoPhones) {
    stack.addDevice(phone("First", 0x01));
    stack.addDevice(phone("Second", 0x02, {{"Serial Port", 7, 0x1101}}));
    // The answer is in lower case while the list is in capitals, so the address must be matched by
    // value. The positive result 1 is accepted here, as 0 is elsewhere.
    PairpickFake_answer(1, "001a2b3c4d02");
    Sock *s = newAdapter();
    ASSERT_EQ(connect(s), 0);
    EXPECT_EQ(PairpickFake_calls(), 1);
    EXPECT_EQ(countOf(chooserList(), "\r\n"), 2);
    EXPECT_EQ(stack.lastScn(), 7);
    EXPECT_EQ(stack.lastPortAddress().b[5], 0x02);
    EXPECT_TRUE(trace.contains("): Dev selected: Second: "));
}

TEST_F(BluvaneTest, ChooserAnswersThatSelectNoDevice) {
    stack.addDevice(phone("First", 0x01));
    stack.addDevice(phone("Second", 0x02));
    // A negative result decides alone: -1 is a cancel and the others are failures, even with a
    // listed address as for -100. Otherwise the address must be complete and name a device of the
    // list.
    const struct {
        int result;
        const char *address;
        int expected;
    } rows[] = {
        {-1, "", HK_ERR_CANCELLED},             // cancelled
        {-2, "", HK_ERR_FAILED},                // the chooser's own failure
        {-100, "001A2B3C4D01", HK_ERR_FAILED},
        {0, "001A2B3C4D09", HK_ERR_NO_DEVICE},  // not a listed device
        {0, "001A2B3C4D", HK_ERR_NO_DEVICE},    // too short
        {0, "zz1A2B3C4D01", HK_ERR_NO_DEVICE},  // not hexadecimal
        {0, "", HK_ERR_NO_DEVICE},
    };
    Sock *s = newAdapter();
    for (const auto &row : rows) {
        PairpickFake_answer(row.result, row.address);
        EXPECT_EQ(connect(s), row.expected) << row.result << " " << row.address;
        EXPECT_EQ(stack.portOpens(), 0);
    }
    // One call for each of the seven rows: a failed choice leaves no device behind that would let
    // the next connect skip the chooser.
    EXPECT_EQ(PairpickFake_calls(), 7);
}

// The device chooser library is not there, or has no entry.
struct MissingChooser {
    // The names are recorded even when the load is refused, so the test can count the attempts.
    static void *load(const char *name) {
        loads.push_back(name);
        return withLibrary ? BvOs_system()->loadLibrary(name) : nullptr;
    }
    // With the library present but the entry refused, the second kind of failure can be made apart
    // from the first.
    static void *proc(void *lib, const char *name) {
        return withEntry ? BvOs_system()->getProc(lib, name) : nullptr;
    }
    static std::vector<std::string> loads;
    static bool withLibrary, withEntry;
};
std::vector<std::string> MissingChooser::loads;
bool MissingChooser::withLibrary = false;
bool MissingChooser::withEntry = false;

TEST_F(BluvaneTest, MissingChooserGivesNoDevice) {
    // Only loading and entry lookup are replaced. Freeing a library and the thread id stay with
    // the system's own functions.
    const BvOs os = {MissingChooser::load, MissingChooser::proc, BvOs_system()->freeLibrary,
                     BvOs_system()->threadId};
    BvOs_set(&os);
    stack.addDevice(phone("First", 0x01));
    stack.addDevice(phone("Second", 0x02));
    PairpickFake_answer(0, "001A2B3C4D01");
    Sock *s = newAdapter();
    MissingChooser::withLibrary = false;
    EXPECT_EQ(connect(s), HK_ERR_FAILED);
    MissingChooser::withLibrary = true;
    MissingChooser::withEntry = false;
    EXPECT_EQ(connect(s), HK_ERR_FAILED);
    BvOs_set(nullptr);
    // The library is asked for once per connect, so an earlier failure is not remembered.
    EXPECT_EQ(MissingChooser::loads, (std::vector<std::string>{"Pairpick.dll", "Pairpick.dll"}));
    EXPECT_EQ(PairpickFake_calls(), 0);
    // With the system's functions back, the same adapter reaches the chooser, whose answer was set
    // up before the failures.
    EXPECT_EQ(connect(s), 0);
}

// ---- service discovery -----------------------------------------------------------

TEST_F(BluvaneTest, NameFilterPicksTheRecord) {
    // Both records have the wanted class, so the filter alone decides between them.
    const std::vector<SimRecord> records = {{"Dial-up Networking", 1, 0x1101}, {"Serial Port", 2, 0x1101}};
    const struct {
        const char *filter;
        int result;
        int scn;
    } rows[] = {{"Serial", 0, 2}, {"serial port", 0, 2}, {"", 0, 1}, {"Dial", 0, 1}, {"Fax", HK_ERR_NOT_FOUND, 0}};
    for (const auto &row : rows) {
        stack.clearDevices();
        stack.addDevice(phone("Phone", 0x01, records));
        // The phone connected in the row before is forgotten, so that each row takes the same path
        // from the inquiry on.
        BluvaneLib_forgetLatest(phone("Phone", 0x01).address, "Phone");
        Sock *s = newAdapter(1, row.filter);
        EXPECT_EQ(connect(s), row.result) << row.filter;
        if (row.result == 0) {
            EXPECT_EQ(stack.lastScn(), row.scn) << row.filter;
        }
        destroy(s);
    }
    EXPECT_TRUE(trace.contains("): 1: Svc(Serial Port)\n"));
    EXPECT_TRUE(trace.contains("): Found none\n"));
}

TEST_F(BluvaneTest, DiscoveryFailures) {
    const struct {
        const char *what;
        int result;
        const char *traced;
    } rows[] = {
        {"start fails", HK_ERR_FAILED, "): Discovering...\n"},
        {"never ends", HK_ERR_NOT_FOUND, "): Discovery fail\n"},
        {"error result", HK_ERR_NOT_FOUND, "): Discovery err result: 7\n"},
        {"no record", HK_ERR_NOT_FOUND, "): Found none\n"},
        {"record without channel", HK_ERR_FAILED, "): Get SCN in discovery result fail\n"},
    };
    for (const auto &row : rows) {
        const std::string what = row.what;
        stack.clearDevices();
        SimDevice d = phone("Phone", 0x01);
        // The phone does have a service here, but of another class than the one searched for,
        // which counts as finding none.
        if (what == "no record") d.records = {{"Fax", 4, 0x1111}};
        if (what == "record without channel") d.records = {{"Serial Port", -1, 0x1101}};
        stack.addDevice(d);
        // All three switches are set again in every row, so no fault carries over into the next
        // one.
        stack.discoveryStartFails = what == "start fails";
        stack.discoveryNeverEnds = what == "never ends";
        stack.discoveryResult = what == "error result" ? 7 : 0;
        trace.clear();
        clock.clearSleeps();
        Sock *s = newAdapter();
        EXPECT_EQ(connect(s), row.result) << what;
        EXPECT_TRUE(trace.contains(row.traced)) << what;
        EXPECT_EQ(stack.portOpens(), 0) << what;
        if (what == "never ends") {
            // The inquiry takes 20 steps of 100 ms until its complete event at 2000 ms, and the
            // discovery then waits 120 steps, or 12 seconds, before it gives up.
            EXPECT_EQ(pausesOf(100), 20 + 120) << what;
        }
        destroy(s);
    }
}

// ---- the RFCOMM connection -----------------------------------------------------

TEST_F(BluvaneTest, PhoneRefusingTheConnectionGivesRefused) {
    SimDevice d = phone("Phone", 0x01);
    d.answer = SimDevice::Refuse;
    stack.addDevice(d);
    Sock *s = newAdapter();
    // A refusal is told apart from silence: the disconnect event ends the wait with its own
    // result, where a phone that never answers gives HK_ERR_TIMEOUT.
    EXPECT_EQ(connect(s), HK_ERR_CONN_REFUSED);
    EXPECT_TRUE(trace.contains("): disc-ind (SCN=3)\n"));
    EXPECT_EQ(stack.openPortCount(), 0);
    char buf[4];
    EXPECT_EQ(s->recv(s, buf, 4, 0), 0);
}

TEST_F(BluvaneTest, NoConnectEventClosesThePortAfterFifteenSeconds) {
    SimDevice d = phone("Phone", 0x01);
    d.answer = SimDevice::Silent;
    stack.addDevice(d);
    Sock *s = newAdapter();
    stack.foundStepMs = 50;
    // Short inquiry and discovery times take one polling step each, which leaves the connection
    // wait easy to count.
    stack.inquiryMs = 100;
    stack.discoveryMs = 100;
    EXPECT_EQ(connect(s), HK_ERR_TIMEOUT);
    EXPECT_EQ(stack.portCloses(), 1);
    EXPECT_EQ(stack.openPortCount(), 0);
    // One step for the inquiry, one for the discovery and 150 for the connection: 150 times 100 ms
    // is the fifteen seconds.
    EXPECT_EQ(pausesOf(100), 1 + 1 + 150);
}

TEST_F(BluvaneTest, RegistrationAndPortFailures) {
    for (int fault = 0; fault < 3; ++fault) {
        stack.clearDevices();
        stack.addDevice(phone("Phone", 0x01));
        // Each pass switches on exactly one fault and clears the other two. All three must give
        // the same result and leave no port open.
        stack.assignScnFails = fault == 0;
        stack.securityFails = fault == 1;
        stack.openPortFails = fault == 2;
        Sock *s = newAdapter();
        EXPECT_EQ(connect(s), HK_ERR_FAILED) << fault;
        EXPECT_EQ(stack.openPortCount(), 0) << fault;
        destroy(s);
    }
}

// ---- events of the port --------------------------------------------------------

TEST_F(BluvaneTest, PortEventsOutsideTheirState) {
    Sock *s = connectedAdapter();
    ASSERT_NE(s, nullptr);
    // The adapter is connected already, so this second connect event is traced as out of place.
    // The event after it is one that the adapter does not handle.
    stack.portEventAfter(0, 0x200);
    stack.portEventAfter(0, 0x0004);
    stack.dropLinkAfter(10);
    // Moving the clock delivers the queued events before recv is called, so recv finds the link
    // already down and returns 0 at once.
    clock.advance(10);
    char buf[8];
    EXPECT_EQ(s->recv(s, buf, sizeof buf, 0), 0);
    EXPECT_TRUE(trace.contains("): conn-cnf on err status\n"));
    EXPECT_TRUE(trace.contains("): OnEventReceived(00000004), but not care\n"));
    EXPECT_TRUE(trace.contains("): disc-ind (SCN=3)\n"));
}

TEST_F(BluvaneTest, DataWhileNotConnectedIsDropped) {
    // The phone sends before the stack reports the link connected.
    SimDevice d = phone("Phone", 0x01);
    // These bytes are discarded and not held back for later, which is why the recv below runs into
    // its time-out.
    d.greeting = "early";
    stack.addDevice(d);
    Sock *s = newAdapter();
    ASSERT_EQ(connect(s), 0);
    EXPECT_TRUE(trace.contains("): rx data on err status\n"));
    int t = 3000;
    s->setsockopt(s, 0xFFFF, 0x1006, &t, 4);
    char buf[16];
    EXPECT_EQ(s->recv(s, buf, sizeof buf, 0), HK_ERR_TIMEOUT);
}

// ---- receiving and sending -----------------------------------------------------

TEST_F(BluvaneTest, RecvWaitsItsTimeOutInTenMillisecondSteps) {
    Sock *s = connectedAdapter();
    ASSERT_NE(s, nullptr);
    int t = 1000;  // raised to 3000
    s->setsockopt(s, 0xFFFF, 0x1006, &t, 4);
    char buf[16];
    EXPECT_EQ(s->recv(s, buf, sizeof buf, 0), HK_ERR_TIMEOUT);
    // The 3000 ms floor, not the 1000 ms asked for, sets the length: 300 steps of 10 ms.
    EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>(300, 10));
}

TEST_F(BluvaneTest, RecvReturnsDataThatArrivesWhileWaiting) {
    Sock *s = connectedAdapter();
    ASSERT_NE(s, nullptr);
    stack.dataAfter(250, "\r\nOK\r\n");
    char buf[16] = {};
    EXPECT_EQ(s->recv(s, buf, sizeof buf, 0), 6);
    EXPECT_STREQ(buf, "\r\nOK\r\n");
    // Data due at 250 ms is seen after 25 steps, so recv returns as soon as bytes arrive and does
    // not wait to fill the buffer.
    EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>(25, 10));
    // Bytes beyond the maximum wait for the next call.
    stack.dataAfter(10, "abcdef");
    clock.clearSleeps();
    std::memset(buf, 0, sizeof buf);
    EXPECT_EQ(s->recv(s, buf, 4, 0), 4);
    EXPECT_EQ(s->recv(s, buf + 4, 4, 0), 2);
    EXPECT_STREQ(buf, "abcdef");
    // Both calls together pause once: the first waits for the six bytes and takes four, the second
    // finds the other two ready.
    EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>{10});
}

TEST_F(BluvaneTest, LinkLostWhileReceivingGivesZero) {
    Sock *s = connectedAdapter();
    ASSERT_NE(s, nullptr);
    stack.dropLinkAfter(500);
    char buf[16];
    // A lost link ends the wait with 0, here after 50 steps of 10 ms, and not with the time-out
    // result.
    EXPECT_EQ(s->recv(s, buf, sizeof buf, 0), 0);
    EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>(50, 10));
    EXPECT_TRUE(trace.contains("): disc-ind (SCN=3)\n"));
    EXPECT_EQ(stack.openPortCount(), 0);
    EXPECT_EQ(s->send(s, "AT\r", 3, 0), 0);
    // Gone down: disconnect has nothing to do.
    clock.clearSleeps();
    EXPECT_EQ(disconnect(s), 0);
    EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(BluvaneTest, SendWritesToThePhone) {
    Sock *s = connectedAdapter();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->send(s, "AT+CGMI\r", 8, 0), 8);
    EXPECT_EQ(stack.written(), "AT+CGMI\r");
    // A length of zero is a success that sends nothing, unlike a write refused by the stack, which
    // is reported as a time-out.
    EXPECT_EQ(s->send(s, "x", 0, 0), 0);
    stack.writeFails = true;
    EXPECT_EQ(s->send(s, "AT\r", 3, 0), HK_ERR_TIMEOUT);
}

TEST_F(BluvaneTest, TracedDataComesInPiecesOf511Bytes) {
    Sock *s = connectedAdapter();
    ASSERT_NE(s, nullptr);
    int on = 1;
    s->setsockopt(s, 0xFFFF, 1, &on, 4);
    std::string data;
    // The alphabet repeats every 26 bytes and 511 is not a multiple of 26, so the pieces start
    // with different letters and a shifted or repeated piece would show.
    for (int i = 0; i < 1200; ++i) data += static_cast<char>('a' + i % 26);
    stack.dataAfter(0, data);
    // A sink that sees the pieces one by one.
    static std::vector<std::string> pieces;
    pieces.clear();
    // The sink is a plain function without captures, which is why the list it fills has to be
    // static.
    Stdout_setSink([](void *, const char *text, size_t len) { pieces.emplace_back(text, len); },
                   nullptr);
    std::vector<char> buf(2000);
    const int n = s->recv(s, buf.data(), 2000, 0);
    ASSERT_EQ(n, 1200);
    EXPECT_EQ(std::string(buf.data(), 1200), data);
    // The 1200 bytes come as 511, 511 and 178, while recv still returns them to its caller in one
    // call.
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], data.substr(0, 511));
    EXPECT_EQ(pieces[1], data.substr(511, 511));
    EXPECT_EQ(pieces[2], data.substr(1022));
    // Off: nothing traced.
    on = 0;
    s->setsockopt(s, 0xFFFF, 1, &on, 4);
    stack.dataAfter(0, "quiet");
    EXPECT_EQ(s->recv(s, buf.data(), 2000, 0), 5);
    Stdout_setSink(nullptr, nullptr);
    EXPECT_EQ(pieces.size(), 3u);
}

// ---- destroy and the library unload --------------------------------------------

TEST_F(BluvaneTest, DestroyOfAConnectedAdapterClosesAndWaits) {
    Sock *s = connectedAdapter();
    ASSERT_NE(s, nullptr);
    destroy(s);
    EXPECT_EQ(stack.openPortCount(), 0);
    EXPECT_EQ(stack.portCloses(), 1);
    EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>{3000});
    const std::string t = trace.text();
    const size_t disc = t.find("): disc, thread-id=");
    const size_t del = t.find("): delete metex=");
    ASSERT_NE(disc, std::string::npos);
    ASSERT_NE(del, std::string::npos);
    // The disconnect with its three-second pause must be over before the adapter's own resources
    // are deleted, so its trace line has to come first.
    EXPECT_LT(disc, del);
}

TEST_F(BluvaneTest, LibraryUnloadDisconnectsTheAdaptersOfItsTable) {
    Sock *connected = connectedAdapter();
    ASSERT_NE(connected, nullptr);
    // The table has 16 places. The connected adapter takes id 0, the next fifteen take ids 1 to
    // 15, and the last one made finds no place but works all the same.
    for (int i = 0; i < 16; ++i) ASSERT_NE(newAdapter(), nullptr);  // 17 in all
    Sock *seventeenth = socks.back();
    // The 17th works.
    ASSERT_EQ(connect(seventeenth), 0);
    trace.clear();
    clock.clearSleeps();
    const int closes = stack.closes();
    BluvaneLib_exit();
    const std::string t = trace.text();
    // Every adapter in the table gets a line, connected or not, with id 15 showing an empty name
    // and channel 0.
    EXPECT_EQ(countOf(t, "): disc when DLL deatached (id="), 16);
    EXPECT_NE(t.find("(id=0,n=\"Phone\",s=3,scn=3)\n"), std::string::npos);
    EXPECT_NE(t.find("(id=15,n=\"\",s=0,scn=0)\n"), std::string::npos);
    // The exit also closes the driver interface, once for the whole library and not once per
    // adapter.
    EXPECT_EQ(stack.closes(), closes + 1);
    // Only the adapter in the table was disconnected; the 17th is still up.
    EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>{3000});
    EXPECT_EQ(stack.openPortCount(), 1);
    // The library is started again, so the test does not leave it in its unloaded state.
    BluvaneLib_init();
}

TEST_F(BluvaneTest, LibraryStartOpensTheDriverInterface) {
    EXPECT_EQ(stack.opens(), 1);
    EXPECT_EQ(sdk_init(), 0);
    stack.absent = true;
    EXPECT_EQ(sdk_init(), HK_ERR_FAILED);
    const int closes = stack.closes();
    sdk_close();
    EXPECT_EQ(stack.closes(), closes + 1);
    // The count was 1 at the start and each sdk_init adds one attempt, including the failed one,
    // which makes 3.
    EXPECT_EQ(stack.opens(), 3);
}

}  // namespace
}  // namespace bv_test
