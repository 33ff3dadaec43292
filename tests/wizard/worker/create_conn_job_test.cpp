// The connection-creation worker on its real thread: a hidden main window of
// the test thread pumps its messages and answers them as the Create dialog
// does (the completion handler reads the result, frees the job and clears
// the active-job reference).
#include "create_conn_job.h"

#include "device_enum.h"
#include "lang_mng.h"
#include "ras_book.h"
#include "ras_test_support.h"
#include "registry_state.h"
#include "shortcut.h"
#include "wine_devices.h"
#include "wizard_messages.h"
#include "wizard_test_support.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using rastest::BookNames;
using rastest::BookValue;
using rastest::BoundRasApi;
using rastest::VersionScope;
using wiztest::FakeRasSandbox;

// The worker's texts for jobs built by NewJob, which sets no language manager; WorkerTextTest
// covers the texts read from a language file.
const char kSuccess[] = "Create Dialup Connection Success";
const char kFailure[] = "Create PhoneBook Entry Failed";
const char kInitCommand[] = "AT+CGDCONT=1,\"IP\",\"internet\"";

// ---- the worker's pause ----

std::vector<DWORD> g_pauses;
// Replaces the worker's pause, so the run does not really wait. It is called on the worker thread
// and takes no lock: the tests read g_pauses only after the worker has ended, or in onRestart
// while the worker is blocked in its request.
void RecordPause(DWORD ms) { g_pauses.push_back(ms); }

// True for a folder as well as a file; any failure to read the attributes counts as absent.
bool FileExists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// ---- the main window ----

enum Event { Step, Done, Restart };

// A hidden window of the test thread that plays the Create dialog's part.
class DialogWindow {
public:
    // The class stays registered for the process, so for later windows RegisterClassA fails. Its
    // result is ignored because CreateWindowA then finds the earlier class, which has the same
    // Proc.
    DialogWindow() {
        WNDCLASSA wc;
        std::memset(&wc, 0, sizeof wc);
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "AvWorkerTestMain";
        RegisterClassA(&wc);
        hwnd = CreateWindowA("AvWorkerTestMain", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                             nullptr);
        // Set only after creation: until then Proc finds a null pointer and hands the creation
        // messages to DefWindowProcA.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        m_wnd.Attach(hwnd);
        // Makes this window the application's main window; SetUp asserts that AppMainWindowHandle
        // returns its handle.
        m_app.m_pMainWnd = &m_wnd;
    }
    // Undoes the constructor in reverse. The wrapper lets go of the handle before the window dies,
    // and the user data is cleared first so that the messages sent by DestroyWindow no longer
    // reach this object.
    ~DialogWindow() {
        m_app.m_pMainWnd = nullptr;
        m_wnd.Detach();
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        DestroyWindow(hwnd);
    }

    // Handles messages until the predicate holds (real time: the worker is
    // a real thread). A worker that takes 0.5 s alone can take a minute while
    // other programs of the prefix install devices, so the wait is generous.
    bool PumpUntil(const std::function<bool()> &done, DWORD timeoutMs = 180000) {
        return rastest::PumpMessagesUntil(done, timeoutMs);
    }

    int Count(Event e) const {
        int n = 0;
        for (Event x : events)
            if (x == e) ++n;
        return n;
    }

    HWND hwnd = nullptr;
    std::vector<Event> events;
    // This text and the icon -1 remain when no completion arrives with an active job, so a missing
    // completion differs from one with an empty text.
    std::string resultText = "<none>";
    int resultIcon = -1;
    // Counts the jobs deleted by Proc. A second completion would add a Done event but no free,
    // because the first one clears g_pActiveJob.
    int frees = 0;
    DWORD restartThread = 0;
    // Runs inside the window procedure, so a worker that sent the request stays blocked until it
    // returns.
    std::function<void()> onRestart;

private:
    // Runs on the test thread even for messages that the worker sends, since Windows delivers them
    // on the thread that owns the window. Step and completion messages must carry zero parameters.
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
        auto self = reinterpret_cast<DialogWindow *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (!self) return DefWindowProcA(hwnd, msg, w, l);
        switch (msg) {
        case WM_CREATE_STEP:
            EXPECT_EQ(w, 0u);
            EXPECT_EQ(l, 0);
            self->events.push_back(Step);
            return 0;
        case WM_CREATE_DONE:
            EXPECT_EQ(w, 0u);
            EXPECT_EQ(l, 0);
            self->events.push_back(Done);
            // The result is copied out before the job is deleted, and the reference is cleared so
            // that TearDown does not delete the job again. Without an active job only the event is
            // recorded.
            if (g_pActiveJob) {
                self->resultText = g_pActiveJob->resultText;
                self->resultIcon = g_pActiveJob->resultIcon;
                delete g_pActiveJob;
                g_pActiveJob = nullptr;
                ++self->frees;
            }
            return 0;
        case WM_NEED_RESTART:
            // Recorded before the callback, so a copy of events taken in onRestart already ends
            // with this request.
            self->events.push_back(Restart);
            self->restartThread = GetCurrentThreadId();
            if (self->onRestart) self->onRestart();
            return 0;
        default:
            return DefWindowProcA(hwnd, msg, w, l);
        }
    }
    CWinApp m_app;
    CWnd m_wnd;
};

// ---- the fixture ----

class WorkerTest : public qt_wiz::DeviceTreeTest {
protected:
    // The checks come first, then the state that a creation reads or changes: desktop, connections
    // folder, pause, registry and settings. All of it outlives a single test, so it is reset here
    // as well as in TearDown, in case an earlier run left something behind.
    void SetUp() override {
        DeviceTreeTest::SetUp();
        ASSERT_TRUE(m_ras.ok());
        ASSERT_NE(m_dialog.hwnd, nullptr);
        ASSERT_EQ(AppMainWindowHandle(), m_dialog.hwnd);
        // SUCCEEDED also accepts S_FALSE, given when COM is already initialized on this thread;
        // that call too needs the matching CoUninitialize in TearDown.
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        // The process id keeps test programs that run at the same time apart on the shared
        // desktop: process 1234 uses "Qtest Worker 1234" and the link "Qtest Worker 1234.lnk".
        m_entry = "Qtest Worker " + std::to_string(GetCurrentProcessId());
        m_desktop = rastest::DesktopDir();
        ASSERT_FALSE(m_desktop.empty());
        // The result is ignored because the folder may already exist.
        CreateDirectoryA(m_desktop.c_str(), nullptr);
        m_conns = wiztest::MakeScratchDir("conns");
        // A file with the entry's name stands for its item in the connections folder. The shortcut
        // is made from it; the test of a failing shortcut takes it away.
        wiztest::WriteFileText(m_conns + "\\" + m_entry, "connection");
        rastest::SetTestConnectionFolder(m_conns);
        wiztest::EditSystem([&](WizardSystem &s) { s.connectionFolders = rastest::kTestConnectionFolders; });
        g_pauses.clear();
        wiztest::EditSystem([&](WizardSystem &s) { s.workerPause = RecordPause; });
        CleanRegistry();
        std::memset(&WizardSettings, 0, sizeof WizardSettings);
    }
    // The system table gets its own entries back first, then the files, registry values and
    // settings go. The base class comes last because SetUp started with it; the members, among
    // them the dialog window, are still alive here.
    void TearDown() override {
        wiztest::EditSystem([&](WizardSystem &s) {
            s.workerPause = nullptr;
            s.connectionFolders = {};
        });
        rastest::SetTestConnectionFolder(std::string());
        DeleteFileA(Link().c_str());
        wiztest::RemoveTree(m_conns);
        CleanRegistry();
        std::memset(&WizardSettings, 0, sizeof WizardSettings);
        delete g_pActiveJob;  // a job the worker did not finish
        g_pActiveJob = nullptr;
        CoUninitialize();
        DeviceTreeTest::TearDown();
    }
    // The two keys under HKEY_CURRENT_USER are deleted whole, but in the Run key only the one
    // value is, since that key can hold values of others. A Run key that cannot be opened is
    // skipped.
    static void CleanRegistry() {
        qt_wiz::DeleteTree(HKEY_CURRENT_USER, kInstalledConnKeyPath);
        qt_wiz::DeleteTree(HKEY_CURRENT_USER, kResumeKeyPath);
        HKEY run = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKeyPath, 0, KEY_SET_VALUE, &run) == ERROR_SUCCESS) {
            RegDeleteValueA(run, kAutoStartValue);
            RegCloseKey(run);
        }
    }
    // Only the presence of this value is tested, through HasAutoStart; its text does not matter.
    static void SetAutoStartValue() {
        qt_wiz::WriteText(HKEY_LOCAL_MACHINE, kRunKeyPath, kAutoStartValue, "\"x.exe\" startup");
    }
    static bool HasAutoStart() { return wiztest::RegHasValue(HKEY_LOCAL_MACHINE, kRunKeyPath, kAutoStartValue); }
    // Slot 0 is the value "Connection0", slot 12 is "Connection12". The tests count on a missing
    // value reading as an empty text, so use RegHasValue to tell the two apart.
    static std::string Slot(int i) {
        return qt_wiz::ReadText(HKEY_CURRENT_USER, kInstalledConnKeyPath, ("Connection" + std::to_string(i)).c_str());
    }
    static void SetSlot(int i, const std::string &name) {
        qt_wiz::WriteText(HKEY_CURRENT_USER, kInstalledConnKeyPath, ("Connection" + std::to_string(i)).c_str(), name);
    }
    std::string Link() const { return m_desktop + "\\" + m_entry + ".lnk"; }
    std::string Book(const char *key) const { return BookValue(m_fake.Dir(), m_entry, key); }

    // A job as the dialog fills it: port mode when port is given, else
    // modem mode with the modem name.
    CreateConnJob *NewJob(const std::string &port, const std::string &modem) {
        // A test changes fields after this call and before Run, as the worker reads the job from
        // its own thread.
        auto *job = new CreateConnJob;
        job->port = port;
        job->modemName = modem;
        job->entryName = m_entry;
        job->userName = "gprs";
        job->password = "secret";
        job->dialNumber = "*99***1#";
        job->initCommand = kInitCommand;
        job->savePassword = TRUE;
        job->modelSettings.PortSpeed = 115200;
        return job;
    }

    // Starts the worker with the job as the dialog does and handles the
    // main window's messages until the worker has ended.
    bool Run(CreateConnJob *job) {
        // Set before the thread starts, because the completion handler finds the job only through
        // this reference.
        g_pActiveJob = job;
        m_job = job;
        HANDLE thread = CreateThread(nullptr, 0, CreateConnectionThread, job, 0, nullptr);
        if (!thread) return false;
        // Polls the thread with a zero timeout between messages. A plain wait would hang in the
        // restart cases: the worker's sent request needs this thread to answer it.
        bool ended = m_dialog.PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; });
        // Whatever the worker posted last is handled too.
        m_dialog.PumpUntil([] {
            MSG msg;
            return !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        });
        // 99 differs from the 0 expected of a finished worker. If the wait timed out,
        // GetExitCodeThread stores STILL_ACTIVE instead, and Run returns false.
        DWORD code = 99;
        GetExitCodeThread(thread, &code);
        CloseHandle(thread);
        m_exitCode = code;
        return ended;
    }

    FakeRasSandbox m_fake;
    BoundRasApi m_ras;
    VersionScope m_version{&rastest::kWinXp};
    DialogWindow m_dialog;
    std::string m_entry, m_desktop, m_conns;
    CreateConnJob *m_job = nullptr;
    DWORD m_exitCode = 99;
};

// The event list of a run without a restart: Steps(2, Done) is Step, Step, Done. n must not be
// negative, as it becomes the vector's size.
std::vector<Event> Steps(int n, Event last) {
    std::vector<Event> v(static_cast<size_t>(n), Step);
    v.push_back(last);
    return v;
}

// ---- whole creations ----

TEST_F(WorkerTest, ChosenModemGetsItsSettingsAndTheEntryIsCreatedRecordedAndLinked) {
    std::string modem = AddPhoneModem("Qtest Phone Modem", "COM3");
    // Planted so that the check below can show that a successful creation removes it.
    SetAutoStartValue();
    ASSERT_TRUE(Run(NewJob("", "Qtest Phone Modem")));
    EXPECT_EQ(m_exitCode, 0u);

    // The modem's settings.
    EXPECT_EQ(DriverText(modem, "UserInit"), kInitCommand);
    EXPECT_EQ(DriverDcb(modem), Dcb(115200));
    // The phone book: the entry and its dial parameters.
    EXPECT_EQ(BookNames(m_fake.Dir()), (std::vector<std::string>{m_entry}));
    EXPECT_EQ(Book("PhoneNumber"), "*99***1#");
    EXPECT_EQ(Book("DeviceType"), "modem");
    EXPECT_EQ(Book("DeviceName"), "Qtest Phone Modem");
    EXPECT_EQ(Book("HasDialParams"), "1");
    EXPECT_EQ(Book("UserName"), "gprs");
    EXPECT_EQ(Book("Password"), "secret");
    // The shortcut, the record, the autostart value.
    EXPECT_TRUE(FileExists(Link()));
    EXPECT_EQ(Slot(0), m_entry);
    EXPECT_FALSE(HasAutoStart());
    // Modem mode: no pause, no restart; three steps before and after the
    // entry, the shortcut maker's two, and then the completion.
    EXPECT_TRUE(g_pauses.empty());
    EXPECT_EQ(m_dialog.events, Steps(8, Done));
    EXPECT_EQ(m_dialog.resultText, kSuccess);
    EXPECT_EQ(m_dialog.resultIcon, 64);
    EXPECT_EQ(m_dialog.frees, 1);
    EXPECT_EQ(g_pActiveJob, nullptr);
}

// The job names only the port. The worker must look up the modem on it, and the INF file given
// with the job stays unused because a modem is already there.
TEST_F(WorkerTest, ModemOnThePortIsFoundNamedInTheJobAndUsed) {
    std::string modem = AddPhoneModem("Qtest Port Modem", "COM3");
    CreateConnJob *job = NewJob("COM3", "");
    job->modelSettings.InfName = qt_wiz::DataFile("qtmodem.inf");
    ASSERT_TRUE(Run(job));
    EXPECT_EQ(NewModems().size(), 1u) << "nothing installed";
    EXPECT_EQ(DriverText(modem, "UserInit"), kInitCommand);
    EXPECT_EQ(Book("DeviceName"), "Qtest Port Modem");
    // Port mode pauses once, even when nothing is installed; modem mode does not pause.
    EXPECT_EQ(g_pauses, (std::vector<DWORD>{200}));
    // One step more than the eight of modem mode, for the extra work on the port.
    EXPECT_EQ(m_dialog.events, Steps(9, Done));
    EXPECT_EQ(m_dialog.resultText, kSuccess);
    EXPECT_EQ(m_dialog.resultIcon, 64);
    EXPECT_EQ(m_dialog.frees, 1);
}

// No modem is on COM6, so one is installed. Its name comes from the INF file, not from the job,
// and the phone-book entry must use that same name.
TEST_F(WorkerTest, ModemIsInstalledOnAnEmptyPortFromTheModelsInf) {
    qt_wiz::ScopedWineSetupApi wine;
    CreateConnJob *job = NewJob("COM6", "");
    job->modelSettings.InfName = qt_wiz::DataFile("qtmodem.inf");
    job->modelSettings.PortSpeed = -1;  // leave the modem's speed
    ASSERT_TRUE(Run(job));
    std::vector<std::string> modems = NewModems();
    ASSERT_EQ(modems.size(), 1u);
    EXPECT_EQ(DriverText(modems[0], "AttachedTo"), "COM6");
    EXPECT_EQ(DriverText(modems[0], "FriendlyName"), "Qtest GPRS Phone");
    EXPECT_EQ(DriverText(modems[0], "UserInit"), kInitCommand);
    EXPECT_EQ(Book("DeviceName"), "Qtest GPRS Phone");
    // The modem is found right after the installation, so no restart is requested.
    EXPECT_EQ(m_dialog.Count(Restart), 0);
    EXPECT_EQ(m_dialog.events, Steps(9, Done));
    EXPECT_EQ(m_dialog.resultText, kSuccess);
}

// The INF file does not exist, so no modem appears on COM9 and the worker has to ask for a
// restart. The callback inspects the state while the worker waits for the answer.
TEST_F(WorkerTest, NoModemAfterInstallingAsksForARestartAndWaitsForTheAnswer) {
    qt_wiz::ScopedWineSetupApi wine;
    CreateConnJob *job = NewJob("COM9", "");
    job->modelSettings.InfName = qt_wiz::DataFile("absent.inf");
    // Planted to show that the worker empties the text before its request: the callback must read
    // "".
    job->resultText = "stale";
    std::vector<Event> atRestart;
    std::string textAtRestart = "<unset>";
    // The start values here and around are ones that the checks reject, so the test fails if the
    // callback never runs.
    size_t pausesAtRestart = 99;
    int queuedAtRestart = -1;
    int postedWhileWaiting = -1;
    m_dialog.onRestart = [&] {
        atRestart = m_dialog.events;
        textAtRestart = g_pActiveJob ? g_pActiveJob->resultText : "<no job>";
        pausesAtRestart = g_pauses.size();
        // A sent message overtakes the posted ones: the step posted before
        // the request is still queued.
        auto takeQueued = [&] {
            int n = 0;
            MSG msg;
            // The filter takes the range from WM_CREATE_DONE to WM_CREATE_STEP, so an early
            // completion would be caught too and rejected by the check below. Messages removed
            // here are not dispatched and so never enter events.
            while (PeekMessageA(&msg, m_dialog.hwnd, WM_CREATE_DONE, WM_CREATE_STEP, PM_REMOVE)) {
                EXPECT_EQ(msg.message, static_cast<UINT>(WM_CREATE_STEP));
                ++n;
            }
            return n;
        };
        queuedAtRestart = takeQueued();
        // The worker stays blocked while the answer is pending.
        Sleep(300);
        postedWhileWaiting = takeQueued();
    };
    ASSERT_TRUE(Run(job));
    EXPECT_EQ(m_dialog.restartThread, GetCurrentThreadId()) << "handled on the window's own thread";
    // Only the request is recorded, although a step was posted before it; that step is the one
    // counted by queuedAtRestart.
    EXPECT_EQ(atRestart, (std::vector<Event>{Restart}));
    EXPECT_EQ(queuedAtRestart, 1);
    EXPECT_EQ(postedWhileWaiting, 0);
    EXPECT_EQ(textAtRestart, "");
    EXPECT_EQ(pausesAtRestart, 0u) << "the pause follows the answer";
    EXPECT_EQ(g_pauses, (std::vector<DWORD>{200}));
    // After the answer the creation goes on with the empty modem name.
    EXPECT_EQ(Book("DeviceName"), "");
    std::vector<Event> expected{Restart};
    // Port mode posts nine steps; the callback took one of them off the queue, which leaves eight
    // for the window.
    for (int i = 0; i < 8; ++i) expected.push_back(Step);
    expected.push_back(Done);
    EXPECT_EQ(m_dialog.events, expected);
    EXPECT_EQ(m_dialog.resultText, kSuccess);
    EXPECT_EQ(m_dialog.frees, 1);
}

// The old entry has another number, so the final "*99***1#" proves that it was replaced, not kept.
// The second entry shows that nothing else in the book is deleted.
TEST_F(WorkerTest, ASameNamedEntryIsReplaced) {
    AddPhoneModem("Qtest Phone Modem", "COM3");
    m_fake.AddEntry(m_entry, "*88#");
    m_fake.AddEntry("Qtest Other Entry", "*77#");
    ASSERT_TRUE(Run(NewJob("", "Qtest Phone Modem")));
    EXPECT_NE(m_fake.CallLog().find("RasDeleteEntryA"), std::string::npos);
    std::vector<std::string> names = BookNames(m_fake.Dir());
    EXPECT_EQ(std::count(names.begin(), names.end(), m_entry), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string("Qtest Other Entry")), 1);
    EXPECT_EQ(Book("PhoneNumber"), "*99***1#");
    EXPECT_EQ(m_dialog.resultText, kSuccess);
}

// The dial parameters are still stored with the user name; only the password in them is empty.
TEST_F(WorkerTest, NoSavedPasswordRemovesItFromTheDialParameters) {
    AddPhoneModem("Qtest Phone Modem", "COM3");
    CreateConnJob *job = NewJob("", "Qtest Phone Modem");
    job->savePassword = FALSE;
    ASSERT_TRUE(Run(job));
    EXPECT_EQ(Book("HasDialParams"), "1");
    EXPECT_EQ(Book("UserName"), "gprs");
    EXPECT_EQ(Book("Password"), "");
}

// ---- failures ----

TEST_F(WorkerTest, AnEntryThatCannotBeWrittenGivesTheFailureTextAndRecordsNothing) {
    AddPhoneModem("Qtest Phone Modem", "COM3");
    m_fake.SetControl("Fail", "SetEntryProperties", "621");
    ASSERT_TRUE(Run(NewJob("", "Qtest Phone Modem")));
    // The phone-book layer asked for the restart itself; the worker only
    // reports the failure.
    // That request is sent, so it may overtake the steps still queued.
    std::vector<Event> events = m_dialog.events;
    ASSERT_EQ(std::count(events.begin(), events.end(), Restart), 1);
    events.erase(std::find(events.begin(), events.end(), Restart));
    // Two steps instead of eight: the shortcut, the record and the steps that go with them are
    // left out after the failure.
    EXPECT_EQ(events, Steps(2, Done));
    EXPECT_EQ(m_dialog.resultText, kFailure);
    EXPECT_EQ(m_dialog.resultIcon, 48);
    EXPECT_FALSE(FileExists(Link()));
    EXPECT_FALSE(wiztest::RegHasValue(HKEY_CURRENT_USER, kInstalledConnKeyPath, "Connection0"));
    // SetUp removed this value and the test does not plant it, so it was written during the run.
    EXPECT_TRUE(HasAutoStart()) << "kept for the resume after the restart";
    EXPECT_EQ(m_dialog.frees, 1);
}

TEST_F(WorkerTest, AFailedEntryOnAPortPostsOneStepMore) {
    AddPhoneModem("Qtest Port Modem", "COM3");
    m_fake.SetControl("Fail", "SetEntryProperties", "621");
    CreateConnJob *job = NewJob("COM3", "");
    job->modelSettings.InfName = qt_wiz::DataFile("qtmodem.inf");
    ASSERT_TRUE(Run(job));
    // The phone-book layer's restart request is sent, so it overtakes the
    // steps that are still queued.
    std::vector<Event> events = m_dialog.events;
    ASSERT_EQ(std::count(events.begin(), events.end(), Restart), 1);
    events.erase(std::find(events.begin(), events.end(), Restart));
    // The two steps of the modem-mode failure plus the port's own, the same difference as between
    // nine and eight on success.
    EXPECT_EQ(events, Steps(3, Done));
    EXPECT_EQ(m_dialog.resultText, kFailure);
    EXPECT_EQ(m_dialog.resultIcon, 48);
    EXPECT_EQ(m_dialog.frees, 1);
}

// ---- the result texts through the language manager ----

struct TextCase {
    const char *name;
    bool entryFails;
    const char *expectedText;
    int expectedIcon;
};

class WorkerTextTest : public WorkerTest, public ::testing::WithParamInterface<TextCase> {
protected:
    void SetUp() override {
        WorkerTest::SetUp();
        m_langDir = wiztest::MakeScratchDir("lang");
        wiztest::WriteFileText(m_langDir + "\\pub.ini", "[Common]\r\nLanguage=Qtest\r\n");
        wiztest::WriteFileText(m_langDir + "\\Qtest.lng",
                               "[Text]\r\nGprs_ConCreateSuccessHint=Verbindung erstellt\r\n"
                               "Gprs_PBEntryCreateFailHint=Eintrag fehlgeschlagen\r\n");
        wiztest::SetEnv("FACETRY_FAKE_INI", (m_langDir + "\\pub.ini").c_str());
        wiztest::SetEnv("FACETRY_FAKE_LANGDIR", m_langDir.c_str());
        wiztest::LoaderSetup setup;
        setup.facetry = true;
        wiztest::InstallLoader(setup);
    }
    void TearDown() override {
        wiztest::RemoveLoader();
        wiztest::SetEnv("FACETRY_FAKE_INI", nullptr);
        wiztest::SetEnv("FACETRY_FAKE_LANGDIR", nullptr);
        wiztest::RemoveTree(m_langDir);
        WorkerTest::TearDown();
    }
    std::string m_langDir;
};

TEST_P(WorkerTextTest, TheResultTextComesFromTheJobsLanguageManager) {
    const TextCase &c = GetParam();
    AddPhoneModem("Qtest Phone Modem", "COM3");
    if (c.entryFails) m_fake.SetControl("Fail", "SetEntryProperties", "621");
    CLangMng lang;
    ASSERT_TRUE(lang.IsLoaded());
    CreateConnJob *job = NewJob("", "Qtest Phone Modem");
    // The job only borrows the manager from this stack frame. That works because Run waits for the
    // worker to end before the frame is left.
    job->langMng = &lang;
    ASSERT_TRUE(Run(job));
    EXPECT_EQ(m_dialog.resultText, c.expectedText);
    EXPECT_EQ(m_dialog.resultIcon, c.expectedIcon);
}

// GoogleTest builds the test's name from this, so each case name must be unique and made of
// letters, digits and underscores, without spaces.
std::string TextCaseName(const ::testing::TestParamInfo<TextCase> &info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Texts, WorkerTextTest,
                         ::testing::Values(TextCase{"Success", false, "Verbindung erstellt", 64},
                                           TextCase{"Failure", true, "Eintrag fehlgeschlagen", 48}),
                         TextCaseName);

// The entry is still created with the missing modem's name and the result is a success; the other
// modem must keep its old command and speed.
TEST_F(WorkerTest, AModemThatIsNotFoundIsNotReported) {
    std::string other = AddPhoneModem("Qtest Other Modem", "COM4");
    ASSERT_TRUE(Run(NewJob("", "Qtest Missing Modem")));
    EXPECT_EQ(DriverText(other, "UserInit"), "AT+OLD");
    EXPECT_EQ(DriverDcb(other), Dcb(9600));
    EXPECT_EQ(Book("DeviceName"), "Qtest Missing Modem");
    EXPECT_EQ(m_dialog.resultText, kSuccess);
    EXPECT_EQ(m_dialog.resultIcon, 64);
}

// The shortcut comes after the entry, so its failure must neither stop the recording in the slot
// list nor change the result.
TEST_F(WorkerTest, AShortcutThatCannotBeMadeLeavesTheResultSuccess) {
    AddPhoneModem("Qtest Phone Modem", "COM3");
    wiztest::RemoveTree(m_conns);  // no item of the entry in the folder
    rastest::SetTestConnectionFolder(std::string());
    ASSERT_TRUE(Run(NewJob("", "Qtest Phone Modem")));
    EXPECT_FALSE(FileExists(Link()));
    EXPECT_EQ(Slot(0), m_entry);
    EXPECT_EQ(m_dialog.Count(Done), 1);
    EXPECT_EQ(m_dialog.events.back(), Done);
    EXPECT_EQ(m_dialog.resultText, kSuccess);
    EXPECT_EQ(m_dialog.resultIcon, 64);
}

TEST_F(WorkerTest, AnUnreadablePhoneBookStillCreatesTheEntry) {
    AddPhoneModem("Qtest Phone Modem", "COM3");
    m_fake.AddEntry(m_entry, "*88#");
    // Every name check now fails with 5 and cannot report that a name exists. The old entry is
    // therefore not deleted first, and the names in the slots do not count as live.
    m_fake.SetControl("Fail", "ValidateEntryName", "5");
    ASSERT_TRUE(Run(NewJob("", "Qtest Phone Modem")));
    EXPECT_EQ(m_fake.CallLog().find("RasDeleteEntryA"), std::string::npos) << "only an existing name is deleted";
    // Every slot test fails too, so the first slot is taken.
    EXPECT_EQ(Slot(0), m_entry);
    EXPECT_EQ(m_dialog.resultText, kSuccess);
}

// ---- the installed-connection list ----

struct SlotCase {
    const char *name;
    std::vector<std::string> slots;  // "" empty, "=" this entry, "live:X" an existing entry X, else a stale name
    // May equal the number of slots given, meaning the next value after them: two live entries,
    // slots 0 and 1, put the name in slot 2.
    int expectedSlot;                // where the entry name is written
};

class WorkerSlotTest : public WorkerTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(WorkerSlotTest, TheFirstEmptyStaleOrSameSlotIsTaken) {
    AddPhoneModem("Qtest Phone Modem", "COM3");
    const SlotCase &c = GetParam();
    std::vector<std::string> stored;
    for (size_t i = 0; i < c.slots.size(); ++i) {
        std::string s = c.slots[i];
        if (s == "=") {
            s = m_entry;
            // The same-named slot is backed by a real entry, so it is chosen for its name and not
            // because it is stale.
            m_fake.AddEntry(m_entry, "*88#");
        } else if (s.rfind("live:", 0) == 0) {
            s = s.substr(5);
            m_fake.AddEntry(s);
        }
        // An empty slot is left out of the registry altogether, which makes a gap in the
        // numbering.
        if (!c.slots[i].empty()) SetSlot(static_cast<int>(i), s);
        stored.push_back(s);
    }
    ASSERT_TRUE(Run(NewJob("", "Qtest Phone Modem")));
    for (size_t i = 0; i < stored.size(); ++i) {
        // In EmptySlotBetween slot 1 becomes the entry's name and slots 0 and 2 keep theirs. In
        // StaleSlotBeforeTheSameName slot 0 is taken and slot 1 still holds the same name, so the
        // name then stands twice.
        std::string expected = static_cast<int>(i) == c.expectedSlot ? m_entry : stored[i];
        EXPECT_EQ(Slot(static_cast<int>(i)), expected) << "slot " << i;
    }
    // The slot after the given ones is used only when it is the chosen one.
    const int next = static_cast<int>(stored.size());
    EXPECT_EQ(Slot(next), c.expectedSlot == next ? m_entry : "") << "slot " << next;
    EXPECT_EQ(Slot(next + 1), "");
    // The unnamed value is used only when the list is full, as the test below shows.
    EXPECT_FALSE(wiztest::RegHasValue(HKEY_CURRENT_USER, kInstalledConnKeyPath, ""));
}

std::string SlotCaseName(const ::testing::TestParamInfo<SlotCase> &info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Slots, WorkerSlotTest,
    ::testing::Values(SlotCase{"EmptyList", {}, 0},
                      SlotCase{"AfterLiveEntries", {"live:Qtest A", "live:Qtest B"}, 2},
                      SlotCase{"SameNameStaysInItsSlot", {"live:Qtest A", "="}, 1},
                      SlotCase{"StaleSlotBeforeTheSameName", {"Qtest Gone", "="}, 0},
                      SlotCase{"EmptySlotBetween", {"live:Qtest A", "", "live:Qtest B"}, 1}),
    SlotCaseName);

// The list has 100 slots, 0 to 99. With a live entry in each, none may be overwritten and no
// "Connection100" may appear.
TEST_F(WorkerTest, WithAllSlotsTakenTheNameGoesToTheUnnamedValue) {
    AddPhoneModem("Qtest Phone Modem", "COM3");
    for (int i = 0; i < 100; ++i) {
        std::string name = "Qtest Live " + std::to_string(i);
        m_fake.AddEntry(name);
        SetSlot(i, name);
    }
    ASSERT_TRUE(Run(NewJob("", "Qtest Phone Modem")));
    EXPECT_EQ(qt_wiz::ReadText(HKEY_CURRENT_USER, kInstalledConnKeyPath, ""), m_entry);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Slot(i), "Qtest Live " + std::to_string(i));
    EXPECT_FALSE(wiztest::RegHasValue(HKEY_CURRENT_USER, kInstalledConnKeyPath, "Connection100"));
    EXPECT_EQ(m_dialog.resultText, kSuccess);
}

// ---- the job record ----

TEST_F(WorkerTest, TheWorkerLeavesTheJobToTheCompletionHandler) {
    AddPhoneModem("Qtest Phone Modem", "COM3");
    CreateConnJob *job = NewJob("", "Qtest Phone Modem");
    g_pActiveJob = job;
    HANDLE thread = CreateThread(nullptr, 0, CreateConnectionThread, job, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // Without a pump the completion stays queued: the worker ends on its
    // own, and the job is still whole and active afterwards.
    DWORD waited = WaitForSingleObject(thread, 180000);
    // Closed before the check, so that a timeout, which leaves the test at once, does not leak the
    // handle.
    CloseHandle(thread);
    ASSERT_EQ(waited, WAIT_OBJECT_0);
    EXPECT_EQ(g_pActiveJob, job);
    EXPECT_EQ(job->resultText, kSuccess);
    EXPECT_EQ(job->resultIcon, 64);
    EXPECT_EQ(job->entryName, m_entry);
    // Posted messages arrive in order, so once the completion has been handled all eight steps
    // before it have been too.
    m_dialog.PumpUntil([&] { return m_dialog.Count(Done) == 1; });
    EXPECT_EQ(m_dialog.frees, 1);
    EXPECT_EQ(g_pActiveJob, nullptr);
    EXPECT_EQ(m_dialog.events, Steps(8, Done));
}

}  // namespace
