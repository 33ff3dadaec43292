// The dial-up control dialog, run modally against the remote-access
// stand-in: the entry list and its preselection, the dial with each
// progress state, the figures after timer ticks on a virtual clock, hang-up,
// dial errors, adoption of an active connection, the Windows 98/ME counters,
// the tray icon, and texts that fit their controls.
#include "dialog_fit.h"
#include "dialup_dlg.h"
#include "ras_api.h"
#include "registry_state.h"
#include "ui/app.h"
#include "ui_fixture.h"

#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

using namespace wiztest;

namespace {

// ---- pure formatting ----

TEST(DialupFormatTest, ThousandsSeparators) {
    // Groups of three are counted from the right over characters, not digits. "-123456" splits
    // into "-", "123" and "456" and so gains a comma after the sign, while "-12" is just three
    // characters and stays whole.
    const struct {
        const char *in, *out;
    } rows[] = {
        {"", ""},           {"1", "1"},           {"123", "123"},           {"1000", "1,000"},
        {"12345", "12,345"}, {"123456", "123,456"}, {"1234567", "1,234,567"}, {"4294967295", "4,294,967,295"},
        {"-123456", "-,123,456"},  // the sign counts as a character
        {"-12", "-12"},
    };
    for (const auto &r : rows) EXPECT_EQ(AddThousandsSeparators(r.in), r.out) << r.in;
}

TEST(DialupFormatTest, DurationText) {
    // Milliseconds are cut to whole seconds, never rounded, so 59999 still reads 59 seconds.
    // 3725000 ms is 3725 s, or 1 h 2 min 5 s. Hours neither wrap at 24 nor stop at two digits:
    // 0xFFFFFFFF ms is 4294967 s, which gives 1193 h and a rest of 167 s, or 02:47.
    const struct {
        DWORD ms;
        const char *text;
    } rows[] = {
        {0, "00:00:00"},         {999, "00:00:00"},         {59999, "00:00:59"},
        {60000, "00:01:00"},     {3600000, "01:00:00"},     {3725000, "01:02:05"},
        {360000000, "100:00:00"}, {0xFFFFFFFFu, "1193:02:47"},
    };
    for (const auto &r : rows) EXPECT_EQ(ConnectDurationText(r.ms), r.text) << r.ms;
}

TEST(DialupFormatTest, CountsAndSpeedKeepTheirWholeValue) {
    EXPECT_EQ(ByteCountText(1234567), "1,234,567 Byte");
    EXPECT_EQ(ByteCountText(123), "123 Byte");
    EXPECT_EQ(ByteCountText(1000), "1,000 Byte");
    EXPECT_EQ(ByteCountText(0), "0 Byte");
    // Counters past 2 GiB stay positive.
    EXPECT_EQ(ByteCountText(0xFFFFFFFFu), "4,294,967,295 Byte");
    // 0x80000000 is the first value that a signed 32-bit format would print with a minus sign.
    EXPECT_EQ(ByteCountText(0x80000000u), "2,147,483,648 Byte");
    EXPECT_EQ(SpeedText(115200), "115,200 bps");
    EXPECT_EQ(SpeedText(0xFFFFFFFFu), "4,294,967,295 bps");
}

// Every status text of a dialling state, as the user reads it.
struct StateRow {
    DWORD state;
    const char *text;
};
// Three tests share this table: the walk through the states, the text look-up and the fit test.
// The walk scripts its dial from these rows and expects the notifications in the same order. Texts
// are compared exactly, so the trailing blank of state 13 counts. An empty text means that the
// status line is blanked, not left as it was.
const StateRow kStates[] = {
    {0, "Opening the port..."},
    {1, "Port has been opened successfully"},
    {2, "Connecting to the device..."},
    {3, "The device has connected successfully."},
    {4, "All devices in the device chain have successfully connected."},
    {5, "Verifying the user name and password..."},
    {6, "An authentication event has occurred."},
    {7, "Requested another validation attempt with a new user."},
    {8, "Server has requested a callback number."},
    {9, "The client has requested to change the password"},
    {10, "Registering your computer on the network..."},
    {11, "The link-speed calculation phase is starting..."},
    {12, "An authentication request is being acknowledged."},
    {13, "Reauthentication (after callback) is starting. "},
    {14, "The client has successfully completed authentication."},
    {15, "The line is about to disconnect for callback."},
    {16, "Delaying to give the modem time to reset for callback."},
    {17, "Waiting for an incoming call from server."},
    {18, "Projection result information is available."},
    {19, "User authentication is being initiated or retried."},
    {20, "Client has been called back and is about to resume authentication."},
    {21, "Logging on to the network..."},
    {0x2000, "Connect to remote server successfully!"},
    {0x2001, "Disconnected"},
    // States without a text.
    {22, ""},
    {0x1000, ""},
    {0x1001, ""},
    {0x2002, ""},
};

// ---- the dialog ----

struct TestClock {
    // The clock starts away from zero so that a recorded connect tick can be told from a cleared
    // one, which the tests expect to be 0.
    DWORD now = 50000;
    bool running = false;
    UINT_PTR id = 0;
    UINT period = 0;
    int starts = 0;
};
// The clock hooks are plain functions without a context argument, so their state has to be global.
// SetUp puts it back to its defaults before each test.
TestClock g_clock;

DWORD clockNow() { return g_clock.now; }
// No real timer is started. The call is just noted, so timer messages reach the dialog when Tick
// sends them and the figures don't depend on how fast the test runs.
BOOL clockSet(HWND, UINT_PTR id, UINT period) {
    g_clock.running = true;
    g_clock.id = id;
    g_clock.period = period;
    ++g_clock.starts;
    return TRUE;
}
// Only the id that was set last stops the clock. Killing another id reports success and leaves it
// running.
BOOL clockKill(HWND, UINT_PTR id) {
    if (id == g_clock.id) g_clock.running = false;
    return TRUE;
}
const DialupClock kTestClock = {clockNow, clockSet, clockKill};

struct Box {
    HWND owner;
    std::string text, caption;
    UINT type;
};
std::vector<Box> g_boxes;
// Takes the place of the message box, which would otherwise block the modal run waiting for a
// user. A null text is kept as "" and a null caption as "(default)", so a test can tell a missing
// caption from an empty one.
int recordBox(HWND owner, const char *text, const char *caption, UINT type) {
    g_boxes.push_back(Box{owner, text ? text : "", caption ? caption : "(default)", type});
    return IDOK;
}

std::string Text(CDialog *d, int id) { return d->GetDlgItemText(id); }
bool Enabled(CDialog *d, int id) { return IsWindowEnabled(d->GetDlgItem(id)) != 0; }

// The controls of each state of the dialog.
struct Controls {
    bool list, dial, properties, disconnect;
    bool operator==(const Controls &o) const {
        return list == o.list && dial == o.dial && properties == o.properties && disconnect == o.disconnect;
    }
};
// GoogleTest picks this up to print both sides of a failed comparison by name instead of as raw
// bytes.
std::ostream &operator<<(std::ostream &os, const Controls &c) {
    return os << "list " << c.list << " dial " << c.dial << " properties " << c.properties << " disconnect "
              << c.disconnect;
}
Controls Read(CDialog *d) {
    return {Enabled(d, IDC_CONN_LIST), Enabled(d, IDC_DIAL), Enabled(d, IDC_PROPERTIES), Enabled(d, IDC_DISCONNECT)};
}
// The order is list, dial, properties, disconnect. Hide and Exit are not part of the comparison.
const Controls kIdle{true, true, true, false};
// While a dial is under way even Disconnect is off. It comes on with the connected state, not with
// the start of the dial.
const Controls kDialling{false, false, false, false};
const Controls kConnected{false, false, false, true};

// The label texts as shown. Blank labels mean that no figures are on display, which is different
// from "0 Byte"; tests join the four strings to check in one go that all are blank.
struct Figures {
    std::string sent, received, duration, speed;
};
Figures ReadFigures(CDialog *d) {
    return {Text(d, IDC_BYTES_SENT), Text(d, IDC_BYTES_RECEIVED), Text(d, IDC_DURATION), Text(d, IDC_SPEED)};
}

// Hands the next dial notification waiting for the dialog to it.
bool PumpDialEvent(CDialog *d) {
    MSG m;
    // The registered message is looked for first and the fixed one only if none was waiting, so
    // one call delivers at most one notification. Each peek names a single message number, which
    // leaves other messages in the queue. Nothing here waits: the notifications must already be
    // posted when this is called.
    if (PeekMessageA(&m, d->m_hWnd, g_uRasDialEventMsg, g_uRasDialEventMsg, PM_REMOVE) ||
        PeekMessageA(&m, d->m_hWnd, WM_RASDIALEVENT, WM_RASDIALEVENT, PM_REMOVE)) {
        DispatchMessageA(&m);
        return true;
    }
    return false;
}

// Delivers n ticks of the statistics timer, 100 ms of virtual time each.
void Tick(CDialog *d, int n) {
    // The clock moves before the message is sent, so the handler sees the new time. The running
    // flag is checked again on each round because a tick can end the connection and stop the
    // timer; the remaining rounds then just advance the time.
    for (int i = 0; i < n; ++i) {
        g_clock.now += 100;
        if (g_clock.running) SendMessageA(d->m_hWnd, WM_TIMER, g_clock.id, 0);
    }
}

void Press(CDialog *d, int id) {
    // The command goes straight to the dialog and is handled before this returns. A disabled
    // button does not hold it back as it would a user's click, so whether a button can be used has
    // to be checked with Read.
    SendMessageA(d->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(d->GetDlgItem(id)));
}

// Dials and hands the dialog every notification of the dial.
void DialThrough(CDialog *d) {
    Press(d, IDC_DIAL);
    // Runs until no notification is waiting, so it also delivers those that are still queued
    // behind an error.
    while (PumpDialEvent(d)) {
    }
}

std::vector<std::string> ListItems(CDialog *d) {
    std::vector<std::string> items;
    HWND list = d->GetDlgItem(IDC_CONN_LIST);
    int n = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // The reported length leaves out the terminating zero, hence the extra byte. The items
        // come in the order of the list box, which need not be the order in which a test added
        // them.
        std::vector<char> buf(static_cast<size_t>(SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0)) + 1);
        SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
        items.push_back(buf.data());
    }
    return items;
}

// Gives -1 (CB_ERR) when nothing is selected, as with an empty list.
int Selected(CDialog *d) { return static_cast<int>(SendMessageA(d->GetDlgItem(IDC_CONN_LIST), CB_GETCURSEL, 0, 0)); }

bool Contains(const std::string &log, const std::string &line) {
    // Matches whole lines only: "RasHangUpA 256" is not found in "RasHangUpA 2560". The newline
    // put in front of the log lets its first line match too; a last line needs its own newline at
    // the end.
    return ("\n" + log).find("\n" + line + "\n") != std::string::npos;
}

int g_ppi = 96;
// Reads the variable at each call, so a test can still change the density after SetUp, as long as
// it does so before the dialog is made.
int testPpi(HDC) { return g_ppi; }

class DialupTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // These globals outlive a test, so what an earlier one left in them is cleared before the
        // hooks that use them go in.
        g_clock = TestClock();
        g_boxes.clear();
        g_ppi = 96;
        wiztest::EditSystem([&](WizardSystem &s) {
            s.pixelsPerInch = testPpi;
            s.dialupClock = kTestClock;
            s.messageBox = recordBox;
        });
        INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
        InitCommonControlsEx(&icc);
    }
    void TearDown() override {
        wiztest::EditSystem([&](WizardSystem &s) {
            s.dialupClock = {};
            s.messageBox = nullptr;
            s.dialupCountersRoot = nullptr;
        });
        m_app.ExitInstance();
        UiTest::TearDown();
    }
    // Binds the remote-access module and makes the language manager.
    void Start(const char *rasModule = "Rasapi32.dll", bool facetry = false) {
        m_loader.rasapi = rasModule;
        m_loader.facetry = facetry;
        InstallLoader(m_loader);
        ASSERT_TRUE(m_app.LoadRasApi());
        m_app.m_pLangMng = new CLangMng();
    }
    // Runs the dialog; the script drives it once it is shown, then Exit
    // ends it unless the script did.
    INT_PTR Run(const std::function<void(CDialupDlg *)> &script) {
        g_onDialog = [&](CDialog *d) {
            // The cast relies on the dialog made below being the one that reports here.
            script(static_cast<CDialupDlg *>(d));
            if (!d->IsEnded()) Click(d, IDC_EXIT);
        };
        CDialupDlg dlg;
        INT_PTR r = dlg.DoModal();
        // The callback refers to the script and must not outlive this call, or a later dialog
        // would run it with dangling references.
        g_onDialog = nullptr;
        return r;
    }
    std::string Connections() const { return ReadFileText(m_ras.Dir() + "\\connections.ini"); }
    int ActiveCount() const {
        // A missing file or key counts as 0 connections.
        return static_cast<int>(
            GetPrivateProfileIntA("Connections", "Count", 0, (m_ras.Dir() + "\\connections.ini").c_str()));
    }

    CWizardApp m_app;
};

TEST_F(DialupTest, WalksEveryStateFromIdleThroughConnectedAndBackToIdle) {
    m_ras.AddEntry("Office");
    m_ras.AddEntry("Quintel Connection");
    std::string states;
    // The connected state is left out here and appended as 8192 at the end, because it starts the
    // timer and changes the buttons. The script therefore reads
    // "0,1,...,21,22,4096,4097,8194,8192". State 8193 is not played; another test covers it.
    for (const StateRow &r : kStates)
        if (r.state != RASCS_Connected && r.state != RASCS_Disconnected) states += std::to_string(r.state) + ",";
    m_ras.SetControl("Dial", "States", states + "8192");
    m_ras.SetControl("Stats", "BytesXmited", "1234567");
    m_ras.SetControl("Stats", "BytesRcved", "123");
    m_ras.SetControl("Stats", "Bps", "115200");
    m_ras.SetControl("Stats", "ConnectDuration", "3725000");
    Start();
    INT_PTR result = Run([&](CDialupDlg *d) {
        EXPECT_EQ(d->GetWindowText(), "Gprs Dialup");
        EXPECT_EQ(ListItems(d), (std::vector<std::string>{"Office", "Quintel Connection"}));
        // The second item is preselected although the list has an earlier one: with no name
        // stored, the default name is looked for.
        EXPECT_EQ(Selected(d), 1);
        EXPECT_EQ(Text(d, IDC_STATUS), "Not Connected");
        EXPECT_EQ(Read(d), kIdle);
        EXPECT_FALSE(g_clock.running);

        Press(d, IDC_DIAL);
        // Pressing Dial locks the controls at once, before the first notification arrives. The
        // status text waits for that notification.
        EXPECT_EQ(Read(d), kDialling);
        EXPECT_EQ(Text(d, IDC_STATUS), "Not Connected");
        for (const StateRow &r : kStates) {
            // Must skip the same two states as the loop that built the script, or the expected
            // texts would run out of step with the queue.
            if (r.state == RASCS_Connected || r.state == RASCS_Disconnected) continue;
            ASSERT_TRUE(PumpDialEvent(d)) << r.state;
            EXPECT_EQ(Text(d, IDC_STATUS), r.text) << r.state;
            EXPECT_EQ(Read(d), kDialling) << r.state;
            EXPECT_FALSE(g_clock.running) << r.state;
        }
        ASSERT_TRUE(PumpDialEvent(d));
        EXPECT_EQ(Text(d, IDC_STATUS), "Connect to remote server successfully!");
        EXPECT_EQ(Read(d), kConnected);
        EXPECT_TRUE(g_clock.running);
        EXPECT_EQ(g_clock.period, 100u);
        // Connecting shows no figures by itself; they come with the first timer tick.
        EXPECT_EQ(Text(d, IDC_BYTES_SENT), "");

        // Just 300 ms of virtual time pass, yet the duration below reads 01:02:05. With the
        // statistics call available it is taken from the connection's own 3725000 ms and not from
        // the clock.
        Tick(d, 3);
        Figures f = ReadFigures(d);
        EXPECT_EQ(f.sent, "1,234,567 Byte");
        EXPECT_EQ(f.received, "123 Byte");
        EXPECT_EQ(f.duration, "01:02:05");
        EXPECT_EQ(f.speed, "115,200 bps");
        EXPECT_EQ(ActiveCount(), 1);

        Press(d, IDC_DISCONNECT);
        EXPECT_EQ(Text(d, IDC_STATUS), "Not Connected");
        EXPECT_EQ(Read(d), kIdle);
        EXPECT_FALSE(g_clock.running);
        f = ReadFigures(d);
        EXPECT_EQ(f.sent + f.received + f.duration + f.speed, "");
        EXPECT_EQ(ActiveCount(), 0);
        EXPECT_FALSE(d->m_bConnected);
        EXPECT_EQ(d->m_dwConnectTick, 0u);
    });
    EXPECT_EQ(result, IDOK);
    std::string log = m_ras.CallLog();
    // The sizes pin the structure versions passed to the dial; the Windows 98 test expects smaller
    // ones. The notifier type is 0xFFFFFFFF printed as unsigned, which tells RasDial that its
    // notifier is a window handle and not a callback.
    EXPECT_TRUE(Contains(log, "RasDialA Quintel Connection dwSize=1060 extSize=28 notifierType=4294967295")) << log;
    EXPECT_TRUE(Contains(log, "RasHangUpA 256")) << log;
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(DialupTest, StateTextsFollowTheTable) {
    // Without a language manager the built-in English texts are returned.
    for (const StateRow &r : kStates) EXPECT_EQ(DialStateText(nullptr, r.state), r.text) << r.state;
}

TEST_F(DialupTest, FixedNotificationMessageDialsToo) {
    m_ras.AddEntry("Quintel Connection");
    // The notifications now arrive under the fixed message number instead of the registered one,
    // so the second peek of PumpDialEvent is the one that finds them.
    m_ras.SetControl("Dial", "Message", "fixed");
    Start();
    Run([&](CDialupDlg *d) {
        DialThrough(d);
        EXPECT_EQ(Text(d, IDC_STATUS), "Connect to remote server successfully!");
        EXPECT_EQ(Read(d), kConnected);
    });
}

TEST_F(DialupTest, DisconnectedStateOrAStateWithoutTextChangesOnlyTheStatus) {
    m_ras.AddEntry("Quintel Connection");
    // The states in decimal: 0 has a text, 4096 (0x1000) has none, and 8193 (0x2001) is the
    // disconnected state.
    m_ras.SetControl("Dial", "States", "0,4096,8193");
    Start();
    Run([&](CDialupDlg *d) {
        Press(d, IDC_DIAL);
        HRASCONN handle = d->m_hRasConn;
        EXPECT_NE(handle, nullptr);
        ASSERT_TRUE(PumpDialEvent(d));
        ASSERT_TRUE(PumpDialEvent(d));
        // The empty text of the second state has replaced "Opening the port..." from the first.
        EXPECT_EQ(Text(d, IDC_STATUS), "");
        ASSERT_TRUE(PumpDialEvent(d));
        EXPECT_EQ(Text(d, IDC_STATUS), "Disconnected");
        // The disconnected notification by itself does not bring the dialog back to idle: the
        // buttons stay locked and the handle is kept.
        EXPECT_EQ(Read(d), kDialling);
        EXPECT_EQ(d->m_hRasConn, handle);
        EXPECT_FALSE(g_clock.running);
    });
    // Exit during the dial hangs nothing up.
    EXPECT_EQ(m_ras.CallLog().find("RasHangUpA"), std::string::npos);
}

TEST_F(DialupTest, DialErrorShowsTheSystemsTextAndReturnsToIdle) {
    m_ras.AddEntry("Quintel Connection");
    m_ras.SetControl("Dial", "States", "0,1,2,3");
    m_ras.SetControl("Dial", "Error", "678");
    m_ras.SetControl("Dial", "ErrorAt", "2");
    Start();
    // Kept outside the script because the window is gone by the time the owner of the message box
    // is compared.
    HWND dialog = nullptr;
    Run([&](CDialupDlg *d) {
        dialog = d->m_hWnd;
        DialThrough(d);
        EXPECT_EQ(Text(d, IDC_STATUS), "Not Connected");
        EXPECT_EQ(Read(d), kIdle);
        EXPECT_EQ(d->m_hRasConn, nullptr);
        EXPECT_FALSE(d->m_bConnected);
        Figures f = ReadFigures(d);
        EXPECT_EQ(f.sent + f.received + f.duration + f.speed, "");
    });
    // An ASSERT, since the lines below index the first box.
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].owner, dialog);
    EXPECT_EQ(g_boxes[0].text, "Remote access error 678.");
    EXPECT_EQ(g_boxes[0].caption, "Dialup Fail");
    EXPECT_EQ(g_boxes[0].type, static_cast<UINT>(MB_ICONWARNING | MB_OK));
    // The failed dial's handle went back to the system.
    EXPECT_TRUE(Contains(m_ras.CallLog(), "RasHangUpA 256")) << m_ras.CallLog();
}

// The system's error texts as a test sets them: the code's result and the
// text that the call leaves in the buffer.
struct ErrorTextAnswer {
    UINT code;
    DWORD result;
    const char *text;
};
// Points at an array on the stack of the test that uses it, so it is cleared again before that
// test returns.
const ErrorTextAnswer *g_errorTexts = nullptr;
size_t g_errorTextCount = 0;

// The text is copied even when the result is an error, which lets a table entry play a refused
// look-up that still wrote to the buffer. lstrcpynA cuts the text to the buffer and ends it with a
// zero. For a code not in the table the buffer is left untouched.
DWORD WINAPI TableErrorString(UINT code, LPSTR buffer, DWORD size) {
    for (size_t i = 0; i < g_errorTextCount; ++i) {
        if (g_errorTexts[i].code != code) continue;
        lstrcpynA(buffer, g_errorTexts[i].text, static_cast<int>(size));
        return g_errorTexts[i].result;
    }
    return ERROR_INVALID_PARAMETER;
}

TEST_F(DialupTest, DialErrorWithoutASystemTextNamesTheCode) {
    const ErrorTextAnswer answers[] = {
        // A code the system knows: its own text.
        {678, 0, "The remote computer did not respond."},
        // Wine's remote-access module: success and no text.
        {633, 0, ""},
        // A refused look-up that left something in the buffer.
        {40000, ERROR_INVALID_PARAMETER, "half"},
    };
    // The system's text is shown only if the look-up succeeds and also yields something. 633
    // succeeds with an empty text and 40000 fails with "half" in the buffer; both fall back to the
    // sentence that names the code.
    const struct {
        const char *code;
        const char *shown;
    } rows[] = {
        {"678", "The remote computer did not respond."},
        {"633", "Remote access error 633."},
        {"40000", "Remote access error 40000."},
    };
    m_ras.AddEntry("Quintel Connection");
    m_ras.SetControl("Dial", "States", "0,1");
    m_ras.SetControl("Dial", "ErrorAt", "1");
    Start();
    // Has to come after Start, because loading the module fills in this entry. The old pointer is
    // put back at the end, as the table is shared with other tests.
    decltype(RasApi.RasGetErrorStringA) system = RasApi.RasGetErrorStringA;
    RasApi.RasGetErrorStringA = TableErrorString;
    g_errorTexts = answers;
    g_errorTextCount = sizeof answers / sizeof answers[0];
    // The module stays loaded over the three rounds and each gets a new dialog. The recorded boxes
    // are cleared so that the count of one holds for each round.
    for (const auto &r : rows) {
        g_boxes.clear();
        m_ras.SetControl("Dial", "Error", r.code);
        Run([&](CDialupDlg *d) {
            DialThrough(d);
            EXPECT_EQ(Read(d), kIdle) << r.code;
            EXPECT_EQ(Text(d, IDC_STATUS), "Not Connected");
        });
        ASSERT_EQ(g_boxes.size(), 1u) << r.code;
        EXPECT_EQ(g_boxes[0].text, r.shown);
        EXPECT_EQ(g_boxes[0].caption, "Dialup Fail");
        EXPECT_EQ(g_boxes[0].type, static_cast<UINT>(MB_ICONWARNING | MB_OK));
    }
    RasApi.RasGetErrorStringA = system;
    g_errorTexts = nullptr;
    g_errorTextCount = 0;
}

TEST_F(DialupTest, DialErrorInTheTestLanguage) {
    m_ras.AddEntry("Quintel Connection");
    m_ras.SetControl("Dial", "Error", "691");
    m_ras.SetControl("Dial", "ErrorAt", "0");
    Start("Rasapi32.dll", true);
    Run([&](CDialupDlg *d) {
        // The expected strings are single-byte text of the Western Windows code page, where DC and
        // E4 are U and a with umlauts.
        EXPECT_EQ(d->GetWindowText(), "DF\xDC-Steuerung");
        EXPECT_EQ(Text(d, IDC_DIAL), "W\xE4hlen(&W)");
        EXPECT_EQ(Text(d, IDC_STATUS), "Nicht verbunden");
        DialThrough(d);
    });
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "W\xE4hlen fehlgeschlagen");
    // Only the caption is translated; the text comes from the remote-access module and stays as
    // that module gives it.
    EXPECT_EQ(g_boxes[0].text, "Remote access error 691.");
}

TEST_F(DialupTest, RefusedDialChangesNothingAndShowsNothing) {
    m_ras.AddEntry("Quintel Connection");
    // Here the dial call itself returns the error, so no notification follows. That is why no
    // message box appears, unlike with an error reported during the dial. The handle is hung up
    // all the same, as the log shows.
    m_ras.SetControl("Dial", "Result", "623");
    Start();
    Run([&](CDialupDlg *d) {
        Press(d, IDC_DIAL);
        EXPECT_FALSE(PumpDialEvent(d));
        EXPECT_EQ(Read(d), kIdle);
        EXPECT_EQ(Text(d, IDC_STATUS), "Not Connected");
        EXPECT_EQ(d->m_hRasConn, nullptr);
    });
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_TRUE(Contains(m_ras.CallLog(), "RasHangUpA 256")) << m_ras.CallLog();
}

TEST_F(DialupTest, StatisticsFailureHangsUpAndShowsZeroFigures) {
    m_ras.AddEntry("Quintel Connection");
    m_ras.SetControl("Stats", "BytesXmited", "10");
    m_ras.SetControl("Stats", "Bps", "9600");
    Start();
    Run([&](CDialupDlg *d) {
        DialThrough(d);
        Tick(d, 1);
        EXPECT_EQ(Text(d, IDC_BYTES_SENT), "10 Byte");
        // Set while the connection is up, after one good tick, so the next tick is the first to
        // meet the failure.
        m_ras.SetControl("Stats", "Fail", "6");
        Tick(d, 1);
        Figures f = ReadFigures(d);
        // The figures read zero instead of going blank as they do after a hang-up by button.
        EXPECT_EQ(f.sent, "0 Byte");
        EXPECT_EQ(f.received, "0 Byte");
        EXPECT_EQ(f.duration, "00:00:00");
        EXPECT_EQ(f.speed, "0 bps");
        EXPECT_EQ(Text(d, IDC_STATUS), "Not Connected");
        EXPECT_EQ(Read(d), kIdle);
        EXPECT_FALSE(g_clock.running);
    });
    EXPECT_TRUE(Contains(m_ras.CallLog(), "RasHangUpA 256")) << m_ras.CallLog();
}

TEST_F(DialupTest, LargestCountersAndLongestNamesStayWhole) {
    // The longest entry name that remote access allows, so both the list and the dial parameters
    // have to carry it without cutting it.
    std::string longName(RAS_MaxEntryName, 'n');
    m_ras.AddEntry(longName);
    // A preferred name longer than any buffer of the phone book.
    RegWriteString(HKEY_CURRENT_USER, kConnNameKeyPath, "GprsConnName", std::string(300, 'n'));
    m_ras.SetControl("Stats", "BytesXmited", "4294967295");
    m_ras.SetControl("Stats", "BytesRcved", "4294967295");
    m_ras.SetControl("Stats", "Bps", "4294967295");
    m_ras.SetControl("Stats", "ConnectDuration", "4294967295");
    Start();
    Run([&](CDialupDlg *d) {
        ASSERT_EQ(ListItems(d), std::vector<std::string>{longName});
        EXPECT_EQ(Selected(d), 0);
        DialThrough(d);
        Tick(d, 1);
        Figures f = ReadFigures(d);
        EXPECT_EQ(f.sent, "4,294,967,295 Byte");
        EXPECT_EQ(f.received, "4,294,967,295 Byte");
        EXPECT_EQ(f.duration, "1193:02:47");
        EXPECT_EQ(f.speed, "4,294,967,295 bps");
        // The values are right at this point; this checks that the labels are also wide enough to
        // show them.
        for (int id : {IDC_BYTES_SENT, IDC_BYTES_RECEIVED, IDC_DURATION, IDC_SPEED})
            EXPECT_TRUE(TextFits(d->GetDlgItem(id), Text(d, id))) << id;
    });
    EXPECT_TRUE(Contains(m_ras.CallLog(), "RasDialA " + longName + " dwSize=1060 extSize=28 notifierType=4294967295"));
}

TEST_F(DialupTest, PreferredNameSelectsTheFirstMatchAfterTheFirstItem) {
    // A connection name longer than the wizard keeps for its entries, and
    // the entry the wizard made under it.
    const std::string longName(200, 'L');
    const std::string created(127, 'L');
    const struct {
        const char *preferred;  // nullptr: not set
        std::vector<std::string> entries;
        int selected;
    } rows[] = {
        {"Net", {"Net", "Net Plus", "Other"}, 1},  // the search starts at the second item
        {"net", {"Alpha", "NET"}, 1},              // letter case ignored
        {"Net", {"Net", "Other"}, 0},              // wraps round to the first
        {"Zulu", {"Beta", "Alpha"}, 0},            // no match: the first (sorted) item
        {nullptr, {"Office", "Quintel Connection"}, 1},
        {"", {"Office", "Quintel Connection"}, 1},  // empty: the default name
        {longName.c_str(), {"A Office", created, "Z Other"}, 1},  // the name the wizard created
        {created.c_str(), {"A Office", created, "Z Other"}, 1},
    };
    for (const auto &r : rows) {
        FakeRasSandbox ras;
        for (const std::string &e : r.entries) ras.AddEntry(e);
        HKEY key = nullptr;
        // The value written by the previous row would otherwise still be there, and the row
        // without a preferred name would not test the default.
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kConnNameKeyPath, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, "GprsConnName");
            RegCloseKey(key);
        }
        if (r.preferred) RegWriteString(HKEY_CURRENT_USER, kConnNameKeyPath, "GprsConnName", r.preferred);
        // The module needs binding once for all rows; another Start would also replace the
        // language manager that the application already holds.
        if (!RasApi.RasDialA) Start();
        Run([&](CDialupDlg *d) { EXPECT_EQ(Selected(d), r.selected) << (r.preferred ? r.preferred : "(none)"); });
    }
}

TEST_F(DialupTest, EmptyOrUnreadablePhoneBookDisablesDialAndProperties) {
    for (bool fail : {false, true}) {
        FakeRasSandbox ras;
        if (fail) {
            // An entry and an active connection do exist in this case, so the empty list can come
            // only from the failed enumeration.
            ras.AddEntry("Quintel Connection");
            ras.AddConnection(0x321, "Quintel Connection");
            ras.SetControl("Fail", "EnumEntries", "5");
        }
        if (!RasApi.RasDialA) Start();
        Run([&](CDialupDlg *d) {
            EXPECT_TRUE(ListItems(d).empty());
            EXPECT_EQ(Selected(d), -1);
            // The list itself stays enabled although it has nothing to offer.
            EXPECT_EQ(Read(d), (Controls{true, false, false, false})) << fail;
            EXPECT_EQ(d->m_hRasConn, nullptr);  // nothing adopted without a list
        });
    }
}

TEST_F(DialupTest, AdoptsTheFirstActiveConnectionAndExitLeavesItUp) {
    m_ras.AddEntry("Office");
    m_ras.AddEntry("Quintel Connection");
    m_ras.AddConnection(0x321, "Office");
    m_ras.AddConnection(0x322, "Quintel Connection");
    m_ras.SetControl("Stats", "BytesRcved", "2048");
    m_ras.SetControl("Stats", "Bps", "57600");
    Start();
    INT_PTR result = Run([&](CDialupDlg *d) {
        // The first connection reported wins, even though the second belongs to the entry that the
        // default name would have selected. The selection then moves to the adopted entry, item 0.
        EXPECT_EQ(d->m_hRasConn, reinterpret_cast<HRASCONN>(0x321));
        EXPECT_EQ(Selected(d), 0);
        EXPECT_EQ(Text(d, IDC_STATUS), "Connected");
        EXPECT_EQ(Read(d), kConnected);
        EXPECT_TRUE(g_clock.running);
        // The time of adoption is recorded, not the time when the connection was really made.
        EXPECT_EQ(d->m_dwConnectTick, g_clock.now);
        Tick(d, 1);
        EXPECT_EQ(Text(d, IDC_BYTES_RECEIVED), "2,048 Byte");
        EXPECT_EQ(Text(d, IDC_SPEED), "57,600 bps");
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(m_ras.CallLog().find("RasHangUpA"), std::string::npos);
    // Both connections are still up: Exit closes the dialog without hanging up the adopted one.
    EXPECT_EQ(ActiveCount(), 2);
}

TEST_F(DialupTest, AdoptedConnectionOfAnEntryNotListedKeepsTheSelection) {
    m_ras.AddEntry("Office");
    m_ras.AddEntry("Quintel Connection");
    m_ras.AddConnection(0x400, "Elsewhere");
    Start();
    Run([&](CDialupDlg *d) {
        // No list item carries the name of the connection, so the default selection stays. The
        // connection is adopted nevertheless and can be hung up from here; its handle 0x400
        // appears in the log as 1024.
        EXPECT_EQ(Selected(d), 1);
        EXPECT_EQ(d->m_hRasConn, reinterpret_cast<HRASCONN>(0x400));
        EXPECT_EQ(Read(d), kConnected);
        Press(d, IDC_DISCONNECT);
        EXPECT_EQ(Read(d), kIdle);
    });
    EXPECT_TRUE(Contains(m_ras.CallLog(), "RasHangUpA 1024")) << m_ras.CallLog();
}

TEST_F(DialupTest, WithoutTheOptionalEntriesNothingIsAdopted) {
    m_ras.AddEntry("Quintel Connection");
    m_ras.AddConnection(0x321, "Quintel Connection");
    // The active connection is there, but with this variant of the module the dialog starts idle
    // instead of adopting it.
    Start("RasapiLite.dll");
    Run([&](CDialupDlg *d) {
        EXPECT_EQ(d->m_hRasConn, nullptr);
        EXPECT_EQ(Read(d), kIdle);
        EXPECT_EQ(Text(d, IDC_STATUS), "Not Connected");
    });
}

// The Windows 98/ME counters, in a key of the test's registry.
class Win98DialupTest : public DialupTest {
protected:
    void SetUp() override {
        DialupTest::SetUp();
        // The counters live under an ordinary key that the test can write. The dialog is pointed
        // at it only after the base class has set up the other hooks.
        RegCreateKeyExA(HKEY_CURRENT_USER, "DynData", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_root, nullptr);
        wiztest::EditSystem([&](WizardSystem &s) { s.dialupCountersRoot = m_root; });
    }
    void TearDown() override {
        // The hook is cleared before the key is closed, so that it never holds a closed handle.
        wiztest::EditSystem([&](WizardSystem &s) { s.dialupCountersRoot = nullptr; });
        if (m_root) RegCloseKey(m_root);
        DialupTest::TearDown();
    }
    void SetCounter(const char *name, DWORD value) {
        // Each counter is stored as the four raw bytes of the number, not as a REG_DWORD. The
        // backslash in names such as "Dial-Up Adapter\\ConnectSpeed" is part of the value name;
        // only PerfStats\\StatData is a key path.
        RegWriteRaw(m_root, "PerfStats\\StatData", name, REG_BINARY, &value, sizeof value);
    }
    HKEY m_root = nullptr;
};

TEST_F(Win98DialupTest, FiguresComeFromTheCountersAndTheClockUntilTheSpeedFalls) {
    // Declared before Start so that the module is bound and the dialog runs under this version; it
    // holds until the end of the test.
    VersionScope version(&kWin98);
    m_ras.AddEntry("Quintel Connection");
    SetCounter("Dial-Up Adapter\\TotalBytesRecvd", 0xFFFFFFFFu);
    SetCounter("Dial-Up Adapter\\TotalBytesXmit", 4321);
    SetCounter("Dial-Up Adapter\\ConnectSpeed", 115200);
    Start("RasapiLite.dll");
    Run([&](CDialupDlg *d) {
        DialThrough(d);
        ASSERT_EQ(Read(d), kConnected);
        // Tick adds the last 100 ms, which makes 612500 ms since the connected state. That is cut
        // to 612 s, or 10 min 12 s. On this system the duration comes from the clock and just the
        // other three figures from the counters.
        g_clock.now += 612400;
        Tick(d, 1);  // 612.5 s after the connection
        Figures f = ReadFigures(d);
        EXPECT_EQ(f.duration, "00:10:12");
        EXPECT_EQ(f.received, "4,294,967,295 Byte");
        EXPECT_EQ(f.sent, "4,321 Byte");
        EXPECT_EQ(f.speed, "115,200 bps");
        // A connect speed of zero is how a lost link shows itself here. The next tick hangs up and
        // blanks the figures, where a failed statistics call leaves them at zero.
        SetCounter("Dial-Up Adapter\\ConnectSpeed", 0);
        Tick(d, 1);
        EXPECT_EQ(Read(d), kIdle);
        EXPECT_EQ(Text(d, IDC_STATUS), "Not Connected");
        f = ReadFigures(d);
        EXPECT_EQ(f.sent + f.received + f.duration + f.speed, "");
        EXPECT_FALSE(g_clock.running);
    });
    std::string log = m_ras.CallLog();
    EXPECT_TRUE(Contains(log, "RasEnumEntriesA size=264")) << log;
    // Both structures are smaller than the 1060 and 28 bytes that the other tests see, because
    // this system version gets the older layouts.
    EXPECT_TRUE(Contains(log, "RasDialA Quintel Connection dwSize=1052 extSize=16 notifierType=4294967295")) << log;
    EXPECT_TRUE(Contains(log, "RasHangUpA 256")) << log;
}

TEST_F(Win98DialupTest, MissingCountersMeanTheLinkIsGone) {
    VersionScope version(&kWinMe);
    m_ras.AddEntry("Quintel Connection");
    Start("RasapiLite.dll");
    Run([&](CDialupDlg *d) {
        DialThrough(d);
        ASSERT_EQ(Read(d), kConnected);
        // No counter was written, so the first tick finds nothing to read and treats that like a
        // speed of zero.
        Tick(d, 1);
        EXPECT_EQ(Read(d), kIdle);
    });
}

TEST_F(DialupTest, HidesToTheTrayAndTheIconBringsItBack) {
    m_ras.AddEntry("Quintel Connection");
    Start();
    HWND dialog = nullptr;
    Run([&](CDialupDlg *d) {
        dialog = d->m_hWnd;
        EXPECT_TRUE(TrayIconPresent(d->m_hWnd));
        EXPECT_TRUE(d->IsWindowVisible());
        Press(d, IDC_HIDE);
        EXPECT_FALSE(d->IsWindowVisible());
        EXPECT_TRUE(d->m_bHidden);
        // Other buttons and other icons do nothing.
        SendMessageA(d->m_hWnd, kTrayNotifyMsg, kTrayIconId, WM_RBUTTONDOWN);
        SendMessageA(d->m_hWnd, kTrayNotifyMsg, kTrayIconId + 1, WM_LBUTTONDOWN);
        EXPECT_FALSE(d->IsWindowVisible());
        // A left click on the icon toggles: it brings a hidden dialog back, topmost, and hides a
        // visible one, as the next clicks show.
        SendMessageA(d->m_hWnd, kTrayNotifyMsg, kTrayIconId, WM_LBUTTONDOWN);
        EXPECT_TRUE(d->IsWindowVisible());
        EXPECT_FALSE(d->m_bHidden);
        EXPECT_TRUE(GetWindowLongA(d->m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
        SendMessageA(d->m_hWnd, kTrayNotifyMsg, kTrayIconId, WM_LBUTTONDOWN);
        EXPECT_FALSE(d->IsWindowVisible());
        EXPECT_TRUE(d->m_bHidden);
        SendMessageA(d->m_hWnd, kTrayNotifyMsg, kTrayIconId, WM_LBUTTONDOWN);
        EXPECT_TRUE(d->IsWindowVisible());
        // Hiding touches neither the dial state nor the icon.
        EXPECT_EQ(Read(d), kIdle);
        EXPECT_TRUE(TrayIconPresent(d->m_hWnd));
    });
    // The icon goes away together with the dialog. The handle was saved because the dialog object
    // no longer exists here.
    EXPECT_FALSE(TrayIconPresent(dialog));
}

TEST_F(DialupTest, PropertiesOpenTheSystemsDialogOfTheSelectedEntry) {
    m_ras.AddEntry("Office");
    m_ras.AddEntry("Quintel Connection");
    Start();
    Run([&](CDialupDlg *d) {
        // Setting the selection by message sends the dialog no change notification. The entry is
        // thus read from the list when Properties is pressed, and "Office" in the log shows that
        // it was not the preselected one.
        SendMessageA(d->GetDlgItem(IDC_CONN_LIST), CB_SETCURSEL, 0, 0);
        Press(d, IDC_PROPERTIES);
        EXPECT_EQ(ListItems(d).size(), 2u);
        EXPECT_EQ(Read(d), kIdle);
    });
    EXPECT_TRUE(Contains(m_ras.CallLog(), "RasEditPhonebookEntryA Office")) << m_ras.CallLog();
}

// The pair holds the pixels per inch and whether the test language is on.
class DialupFitTest : public DialupTest, public ::testing::WithParamInterface<std::pair<int, bool>> {};

// Every text of the dialog shows uncut, the longest status texts and the
// largest figures too, at the screen's density and with the test language.
TEST_P(DialupFitTest, EveryTextShowsUncut) {
    // Comes after SetUp, which resets the density to 96, and before Run, which makes the dialog.
    g_ppi = GetParam().first;
    m_ras.AddEntry("Quintel Connection");
    Start("Rasapi32.dll", GetParam().second);
    Run([&](CDialupDlg *d) {
        std::vector<std::string> cut =
            CutTexts(d->m_hWnd, {IDC_GROUP_CONNECTION, IDC_GROUP_DIAL_CONTROL, IDC_GROUP_STATUS, IDC_PROPERTIES,
                                 IDC_DIAL, IDC_DISCONNECT, IDC_HIDE, IDC_EXIT, IDC_LABEL_DURATION, IDC_LABEL_SENT,
                                 IDC_LABEL_RECEIVED, IDC_LABEL_STATUS, IDC_LABEL_SPEED, IDC_STATUS});
        std::string all;
        // Joining the texts makes a failure print each one that is cut instead of just a count.
        for (const std::string &c : cut) all += c + "\n";
        EXPECT_EQ(all, "");
        // The longest texts are measured against the status control without being dialled through,
        // in the language that is active for this run.
        for (const StateRow &r : kStates)
            EXPECT_TRUE(TextFits(d->GetDlgItem(IDC_STATUS), DialStateText(AppLangMng(), r.state))) << r.state;
        for (const char *t : {"Connected", "DisConnect...", "Not Connected"})
            EXPECT_TRUE(TextFits(d->GetDlgItem(IDC_STATUS), t)) << t;
    });
}

// The higher density and the test language are each tried on their own, not together.
INSTANTIATE_TEST_SUITE_P(Screens, DialupFitTest,
                         ::testing::Values(std::make_pair(96, false), std::make_pair(120, false),
                                           std::make_pair(96, true)));

}  // namespace
