// End to end: the connection base opens a "Bluetooth(WIDCOMM)" link through
// Bluvane.dll, loaded by name from the program's folder, on the simulated
// stack, whose phone is the phone simulator, and identifies the phone. Under
// Wine the connection base itself is loaded by name as the host does and
// finds the WIDCOMM stack through its registry key, which the test makes;
// natively, where there is no registry, the connection base is linked in and
// only the registry answer comes from the test.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "hubkit/hk_result.h"
#include "conn_api.h"
#include "host_loader.h"
#include "phone_sim.h"
#include "sim_stack.h"
#include "trace_capture.h"
#include "virtual_clock.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include "bt_bind.h"
#include "link_os.h"
#endif

namespace {

using qt_host::ConnApi;

#if defined(_WIN32)
const char kStackKey[] =
    "System\\CurrentControlSet\\Services\\Class\\{95C7A0A0-3094-11D7-A202-00508B9D7D5A}";
#endif

#if !defined(_WIN32)
// The system's services, with the WIDCOMM stack installed.
int stackInstalled() { return 1; }
// Libraries are looked for in the program's folder first, as the Windows
// loader does (the sanitizers' dlopen does not search the program's run
// path).
void *loadBesideProgram(const char *name) {
    const std::string path = qt_host::DynLib::programDir() + name;
    void *lib = LinkOs_system()->loadLibrary(path.c_str());
    return lib ? lib : LinkOs_system()->loadLibrary(name);
}
LinkOs withStack() {
    LinkOs os = *LinkOs_system();
    os.widcommInstalled = stackInstalled;
    os.loadLibrary = loadBesideProgram;
    return os;
}
#endif

class BluvaneLink : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(_WIN32)
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kStackKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        ASSERT_TRUE(lib.open(qt_host::kConnBaseFile)) << lib.error();
        std::string missing;
        ASSERT_TRUE(api.bind(lib, &missing)) << "missing: " << missing;
#else
        os = withStack();
        LinkOs_set(&os);
        BtBind_resetForTest();
        api.create = KivoConn_new;
        api.destroy = KivoConn_delete;
        api.conn = KivoConn_conn;
        api.disc = KivoConn_disc;
        api.isConn = KivoConn_isConn;
        api.getManu = KivoConn_getManu;
        api.getCommType = KivoConn_getCommType;
        api.getAt = KivoConn_getAt;
#endif
        phone.state().manufacturer = "MOTOROLA";
        phone.state().model = "QT-200";
    }

    void TearDown() override {
        if (conn) api.destroy(conn);
        stack.reset();
#if defined(_WIN32)
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kStackKey);
#else
        LinkOs_set(nullptr);
        BtBind_resetForTest();
#endif
    }

    // The simulated stack with the phone in range, its serial service on
    // channel 2.
    void phoneInRange(qt_sim::SimDevice::Answer answer = qt_sim::SimDevice::Accept) {
        stack.reset(new qt_sim::SimBtStack(clock));
        qt_sim::SimDevice d;
        d.address = qt_sim::btAddr(0x00, 0x16, 0x4E, 0x11, 0x22, 0x33);
        d.name = "QT-200";
        d.records = {{"Dial-up Networking", 1, 0x1103}, {"Serial Port", 2, 0x1101}};
        d.answer = answer;
        d.peer = &peer;
        stack->addDevice(d);
    }

    int connect() {
        conn = api.create();
        std::strcpy(manu, "Veloran");
        std::strcpy(model1, "Lumo");
        std::strcpy(model2, "");
        return api.conn(conn, "Bluetooth(WIDCOMM)", "", "", manu, sizeof manu, model1,
                        sizeof model1, model2, sizeof model2, nullptr);
    }

    qt_test::VirtualClock clock;
    qt_test::TraceCapture trace;
    qt_sim::PhoneSim phone;
    qt_sim::PhonePeer peer{phone};
    std::unique_ptr<qt_sim::SimBtStack> stack;
    qt_host::DynLib lib;
    ConnApi api;
#if !defined(_WIN32)
    LinkOs os{};
#endif
    KivoConn *conn = nullptr;
    char manu[80];
    char model1[256];
    char model2[256];
};

TEST_F(BluvaneLink, ConnectsThroughTheAdapterAndIdentifiesThePhone) {
    phoneInRange();
    ASSERT_EQ(connect(), 0) << trace.text();
    EXPECT_STREQ(manu, "Motorola");
    EXPECT_STREQ(model1, "QT-200");
    EXPECT_STREQ(api.getManu(conn), "Motorola");
    EXPECT_STREQ(api.getCommType(conn), "Bluetooth(WIDCOMM)");
    EXPECT_NE(api.getAt(conn), nullptr);
    EXPECT_EQ(api.isConn(conn), 1);
    // The adapter found the phone, chose its serial service and traces
    // what it receives, as the connection base asked.
    EXPECT_EQ(stack->inquiries(), 1);
    EXPECT_EQ(stack->lastScn(), 2);
    EXPECT_EQ(stack->lastDiscoveryClass(), 0x1101);
    EXPECT_NE(stack->written().find("AT+CGMI\r"), std::string::npos);
    EXPECT_TRUE(trace.contains("): Select: SVC(Serial Port), SCN(2)\n"));
    EXPECT_TRUE(trace.contains("QT-200"));
    EXPECT_EQ(stack->openPortCount(), 1);
    EXPECT_EQ(api.disc(conn), 0);
    EXPECT_EQ(stack->openPortCount(), 0);
    EXPECT_TRUE(trace.contains("): delete metex="));
}

TEST_F(BluvaneLink, PhoneRefusingTheLinkFailsTheConnect) {
    phoneInRange(qt_sim::SimDevice::Refuse);
    EXPECT_EQ(connect(), HK_ERR_CONN_REFUSED);
    EXPECT_STREQ(manu, "Veloran");
    EXPECT_EQ(api.getAt(conn), nullptr);
    EXPECT_EQ(stack->openPortCount(), 0);
}

TEST_F(BluvaneLink, WithoutAStackTheConnectFails) {
    // The adapter on the stack it binds by default: none.
    EXPECT_EQ(connect(), HK_ERR_FAILED);
    EXPECT_TRUE(trace.contains("): StartInQuiry fail, maybe no bt-dev\n")) << trace.text();
    EXPECT_EQ(api.getAt(conn), nullptr);
}

}  // namespace

namespace {

TEST(BluvaneLibrary, ExportsItsEntriesByPlainName) {
    qt_host::DynLib lib;
    ASSERT_TRUE(lib.open(qt_host::DynLib::programDir() + "Bluvane.dll")) << lib.error();
    for (const char *name : {"WidBt_new", "sdk_init", "sdk_close"}) {
        EXPECT_NE(lib.symbol(name), nullptr) << name;
    }
}

}  // namespace
