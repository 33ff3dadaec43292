#include "dialup_dlg.h"

#include "lang_mng.h"
#include "os_version.h"
#include "ras_api.h"
#include "ras_book.h"
#include "wizard_system.h"
#include "registry_state.h"
#include "resource.h"
#include "ui/app.h"
#include "wizard_app.h"

#include <cstdio>
#include <cstring>
#include <vector>

const UINT g_uRasDialEventMsg = ::RegisterWindowMessageA(RASDIALEVENT);

namespace {

static_assert(sizeof(RAS_STATS) == 60, "statistics record of 60 bytes");
static_assert(sizeof(NOTIFYICONDATAA) >= kTrayRecordSize, "tray record holds the size handed to the shell");

const CtrlText kDialupTexts[] = {
    {IDC_GROUP_CONNECTION, "Gprs_ChooseConnection", "Choose Connection"},
    {IDC_GROUP_DIAL_CONTROL, "Gprs_DialCtl", "Dialup Control"},
    {IDC_GROUP_STATUS, "Dict_State", "Status"},
    {IDC_PROPERTIES, "Dict_Properties_SC", "Properties(&P)"},
    {IDC_DIAL, "Gprs_Diaup_SC", "Diaup(&D)"},
    {IDC_DISCONNECT, " Gprs_Disc_SC", "Disconnect(&N)"},
    {IDC_HIDE, "Dict_Hide_SC", "Hide(&H)"},
    {IDC_EXIT, "Dict_Exit_SC", "Exit(&X)"},
    {IDC_LABEL_DURATION, "Gprs_ConnTime", "Connect Duration:"},
    {IDC_LABEL_SENT, "Gprs_SendByte", "Bytes Xmited:"},
    {IDC_LABEL_RECEIVED, "Gprs_RecvByte", "Bytes Rcved:"},
    {IDC_LABEL_STATUS, "Gprs_ConnStatus", "Connect Status"},
    {IDC_LABEL_SPEED, "Gprs_Speed", "Speed:"},
};

struct StateText {
    DWORD state;
    const char *key;
    const char *englishDefault;
};

const StateText kStateTexts[] = {
    {RASCS_OpenPort, "Gprs_OpenPort", "Opening the port..."},
    {RASCS_PortOpened, "Gprs_PortOpened", "Port has been opened successfully"},
    {RASCS_ConnectDevice, "Gprs_ConnectDevice", "Connecting to the device..."},
    {RASCS_DeviceConnected, "Gprs_DeviceConnected", "The device has connected successfully."},
    {RASCS_AllDevicesConnected, "Gprs_AllDevicesConnected",
     "All devices in the device chain have successfully connected."},
    {RASCS_Authenticate, "Gprs_Authenticate", "Verifying the user name and password..."},
    {RASCS_AuthNotify, "Gprs_AuthNotify", "An authentication event has occurred."},
    {RASCS_AuthRetry, "Gprs_AuthRetry", "Requested another validation attempt with a new user."},
    {RASCS_AuthCallback, "Gprs_AuthCallback", "Server has requested a callback number."},
    {RASCS_AuthChangePassword, "Gprs_AuthChangePassword", "The client has requested to change the password"},
    {RASCS_AuthProject, "Gprs_AuthProject", "Registering your computer on the network..."},
    {RASCS_AuthLinkSpeed, "Gprs_AuthLinkSpeed", "The link-speed calculation phase is starting..."},
    {RASCS_AuthAck, "Gprs_AuthAck", "An authentication request is being acknowledged."},
    {RASCS_ReAuthenticate, "Gprs_ReAuthenticate", "Reauthentication (after callback) is starting. "},
    {RASCS_Authenticated, "Gprs_Authenticated", "The client has successfully completed authentication."},
    {RASCS_PrepareForCallback, "Gprs_PrepareForCallback", "The line is about to disconnect for callback."},
    {RASCS_WaitForModemReset, "Gprs_WaitForModemReset", "Delaying to give the modem time to reset for callback."},
    {RASCS_WaitForCallback, "Gprs_WaitForCallback", "Waiting for an incoming call from server."},
    {RASCS_Projected, "Gprs_Projected", "Projection result information is available."},
    {RASCS_StartAuthentication, "Gprs_StartAuthentication", "User authentication is being initiated or retried."},
    {RASCS_CallbackComplete, "Gprs_CallbackComplete",
     "Client has been called back and is about to resume authentication."},
    {RASCS_LogonNetwork, "Gprs_LogonNetwork", "Logging on to the network..."},
    {RASCS_Connected, "Gprs_ConnRemoveSvrSuss", "Connect to remote server successfully!"},
    {RASCS_Disconnected, "Gprs_NotConnected", "Disconnected"},
};

std::string idleStatus() { return GetLangText(AppLangMng(), "Dict_NotConnected", "Not Connected"); }

const char kCountersKey[] = "PerfStats\\StatData";

// One 32-bit counter of the dynamic data; 0 when it cannot be read.
DWORD readCounter(HKEY key, const char *name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (::RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(&value), &size) != ERROR_SUCCESS ||
        size != sizeof value)
        return 0;
    return value;
}

std::string unsignedText(DWORD v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(v));
    return buf;
}

}  // namespace

BOOL SystemSetTimer(HWND hwnd, UINT_PTR id, UINT periodMs) { return ::SetTimer(hwnd, id, periodMs, nullptr) != 0; }

BOOL SystemKillTimer(HWND hwnd, UINT_PTR id) { return ::KillTimer(hwnd, id); }

std::string AddThousandsSeparators(const std::string &text) {
    std::string out = text;
    for (long pos = static_cast<long>(text.size()) - 3; pos > 0; pos -= 3) out.insert(static_cast<size_t>(pos), ",");
    return out;
}

std::string ConnectDurationText(DWORD milliseconds) {
    DWORD s = milliseconds / 1000;
    DWORD h = s / 3600;
    DWORD m = (s - 3600 * h) / 60;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lu:%02lu:%02lu", static_cast<unsigned long>(h), static_cast<unsigned long>(m),
                  static_cast<unsigned long>(s % 60));
    return buf;
}

std::string DialStateText(const CLangMng *lang, DWORD state) {
    for (const StateText &t : kStateTexts)
        if (t.state == state) return GetLangText(lang, t.key, t.englishDefault);
    return std::string();
}

std::string DialErrorText(const CLangMng *lang, UINT error) {
    char text[1024];
    std::memset(text, 0, sizeof text);
    DWORD r = RasApi.RasGetErrorStringA(error, text, sizeof text);
    text[sizeof text - 1] = '\0';
    // A failed look-up may have left anything in the buffer.
    if (r == 0 && text[0] != '\0') return text;
    return GetLangText(lang, "Gprs_RasErrorCode", "Remote access error") + " " + unsignedText(error) + ".";
}

// Byte counts are unsigned: a count past 2 GiB stays a positive number.
std::string ByteCountText(DWORD bytes) { return AddThousandsSeparators(unsignedText(bytes)) + " Byte"; }

std::string SpeedText(DWORD bps) { return AddThousandsSeparators(unsignedText(bps)) + " bps"; }

CDialupDlg::CDialupDlg(CWnd *parent) : CDialog(IDD_DIALUP, parent) {
    m_hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    std::memset(&m_nid, 0, sizeof m_nid);
}

CDialupDlg::~CDialupDlg() {}

void CDialupDlg::DoDataExchange(CDataExchange *dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CONN_LIST, m_listConn);
    DDX_Text(dx, IDC_STATUS, m_strStatus);
    DDX_Text(dx, IDC_BYTES_RECEIVED, m_strRecvBytes);
    DDX_Text(dx, IDC_BYTES_SENT, m_strSendBytes);
    DDX_Text(dx, IDC_DURATION, m_strDuration);
    DDX_Text(dx, IDC_SPEED, m_strSpeed);
}

bool CDialupDlg::OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT *result) {
    static const MsgMapEntry<CDialupDlg> kMap[] = {
        OnMessageEntry<CDialupDlg>(WM_PAINT, &CDialupDlg::OnPaint),
        OnMessageEntry<CDialupDlg>(kTrayNotifyMsg, &CDialupDlg::OnTrayNotify),
        OnMessageEntry<CDialupDlg>(WM_RASDIALEVENT, &CDialupDlg::OnRasDialEvent),
        OnRegisteredEntry<CDialupDlg>(&g_uRasDialEventMsg, &CDialupDlg::OnRasDialEvent),
        OnCommandEntry<CDialupDlg>(IDC_DIAL, &CDialupDlg::OnDial),
        OnCommandEntry<CDialupDlg>(IDC_DISCONNECT, &CDialupDlg::OnDisconnect),
        OnCommandEntry<CDialupDlg>(IDC_EXIT, &CDialupDlg::OnExit),
        OnCommandEntry<CDialupDlg>(IDC_HIDE, &CDialupDlg::OnHide),
        OnMessageEntry<CDialupDlg>(WM_TIMER, &CDialupDlg::OnTimer),
        OnMessageEntry<CDialupDlg>(WM_DESTROY, &CDialupDlg::OnDestroy),
        OnCommandEntry<CDialupDlg>(IDC_PROPERTIES, &CDialupDlg::OnProperties),
    };
    if (DispatchMessageMap(this, kMap, msg, w, l, result)) return true;
    return CDialog::OnWndMsg(msg, w, l, result);
}

BOOL CDialupDlg::OnInitDialog() {
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    CDialog::OnInitDialog();

    CreateDialogFont(*this, m_font);
    const CLangMng *lang = AppLangMng();
    ApplyControlTexts(*this, lang, kDialupTexts, sizeof kDialupTexts / sizeof kDialupTexts[0], m_font);
    SetWindowText(GetLangText(lang, "Gprs_DialupCap", "Gprs Dialup"));

    m_nid.cbSize = kTrayRecordSize;
    m_nid.hWnd = m_hWnd;
    m_nid.uID = kTrayIconId;
    m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_nid.uCallbackMessage = kTrayNotifyMsg;
    m_nid.hIcon = m_hIcon;
    lstrcpynA(m_nid.szTip, "Quintel DialUp", sizeof m_nid.szTip);
    ::Shell_NotifyIconA(NIM_ADD, &m_nid);

    ::EnableWindow(GetDlgItem(IDC_DISCONNECT), FALSE);
    EnableIdleControls(TRUE);
    m_strStatus = idleStatus();
    UpdateData(FALSE);

    FillConnectionList();
    CheckActiveConnection();
    if (m_listConn.GetCount() <= 0) {
        ::EnableWindow(GetDlgItem(IDC_DIAL), FALSE);
        ::EnableWindow(GetDlgItem(IDC_PROPERTIES), FALSE);
    }
    return TRUE;
}

int CDialupDlg::SelectByPrefix(const std::string &name) {
    int index = m_listConn.FindString(0, name);
    if (index == CB_ERR) return -1;
    m_listConn.SetCurSel(index);
    return index;
}

void CDialupDlg::FillConnectionList() {
    std::string preferred = ReadWizardEntryName();
    CRasBook book;
    std::vector<std::string> names;
    if (book.EnumEntries(&names) != 0) return;
    for (const std::string &n : names) m_listConn.AddString(n);
    if (SelectByPrefix(preferred) < 0) m_listConn.SetCurSel(0);
}

BOOL CDialupDlg::CheckActiveConnection() {
    if (m_listConn.GetCount() <= 0 || !RasApi.RasEnumConnectionsA) return FALSE;
    CRasBook book;
    std::vector<RasActiveConnection> active;
    if (book.EnumConnections(&active) != 0 || active.empty()) return FALSE;

    m_hRasConn = active[0].handle;
    SelectByPrefix(active[0].entryName);
    EnableIdleControls(FALSE);
    m_bConnected = TRUE;
    ::EnableWindow(GetDlgItem(IDC_DISCONNECT), TRUE);
    m_dwConnectTick = WizardSystem_get().dialupClock.tickCount();
    StartTimer();
    m_strStatus = GetLangText(AppLangMng(), " Dict_Connected", "Connected");
    UpdateData(FALSE);
    return TRUE;
}

void CDialupDlg::EnableIdleControls(BOOL enable) {
    ::EnableWindow(GetDlgItem(IDC_DIAL), enable);
    ::EnableWindow(GetDlgItem(IDC_PROPERTIES), enable);
    m_listConn.EnableWindow(enable);
}

void CDialupDlg::ClearFigures() {
    m_strRecvBytes.clear();
    m_strSendBytes.clear();
    m_strDuration.clear();
    m_strSpeed.clear();
}

void CDialupDlg::StartTimer() { WizardSystem_get().dialupClock.setTimer(m_hWnd, kStatsTimerId, kStatsTimerPeriod); }

void CDialupDlg::StopTimer() { WizardSystem_get().dialupClock.killTimer(m_hWnd, kStatsTimerId); }

void CDialupDlg::OnDial() {
    const RasRecordSizes sizes = CurrentRasRecordSizes();
    RASDIALEXTENSIONS ext;
    std::memset(&ext, 0, sizeof ext);
    ext.dwSize = sizes.dialExtensions;
    RASDIALPARAMSA params;
    std::memset(&params, 0, sizeof params);
    params.dwSize = sizes.dialParamsDial;
    std::string entry = m_listConn.GetWindowText();
    lstrcpynA(params.szEntryName, entry.c_str(), sizeof params.szEntryName);

    HRASCONN handle = nullptr;
    DWORD r = RasApi.RasDialA(&ext, nullptr, &params, 0xFFFFFFFF, m_hWnd, &handle);
    if (r != 0) {
        // A dial that did not start still gives its handle back to the
        // system; nothing is shown.
        if (handle) RasApi.RasHangUpA(handle);
        return;
    }
    m_hRasConn = handle;
    EnableIdleControls(FALSE);
    UpdateData(FALSE);
}

LRESULT CDialupDlg::OnRasDialEvent(WPARAM state, LPARAM error) {
    if (error != 0) {
        // The failed dial's handle goes back to the system before the
        // dialog forgets it.
        HRASCONN failed = m_hRasConn;
        m_hRasConn = nullptr;
        if (failed) RasApi.RasHangUpA(failed);
        std::string text = DialErrorText(AppLangMng(), static_cast<UINT>(error));
        std::string caption = GetLangText(AppLangMng(), "Gprs_ConnFail", "Dialup Fail");
        AppMessageBox(m_hWnd, text, caption.c_str(), MB_ICONWARNING | MB_OK);
        ::EnableWindow(GetDlgItem(IDC_DISCONNECT), FALSE);
        EnableIdleControls(TRUE);
        m_strStatus = idleStatus();
        ClearFigures();
        UpdateData(FALSE);
        m_bConnected = FALSE;
        m_dwConnectTick = 0;
        return 0;
    }
    m_strStatus = DialStateText(AppLangMng(), static_cast<DWORD>(state));
    if (state == RASCS_Connected) {
        m_bConnected = TRUE;
        ::EnableWindow(GetDlgItem(IDC_DISCONNECT), TRUE);
        m_dwConnectTick = WizardSystem_get().dialupClock.tickCount();
        StartTimer();
    }
    UpdateData(FALSE);
    return 0;
}

void CDialupDlg::OnDisconnect() {
    if (m_hRasConn) {
        m_strStatus = GetLangText(AppLangMng(), "Gprs_Discing", "DisConnect...");
        UpdateData(FALSE);
        RasApi.RasHangUpA(m_hRasConn);
        m_hRasConn = nullptr;
        m_bConnected = FALSE;
        m_dwConnectTick = 0;
        StopTimer();
    }
    ::EnableWindow(GetDlgItem(IDC_DISCONNECT), FALSE);
    EnableIdleControls(TRUE);
    m_strStatus = idleStatus();
    ClearFigures();
    UpdateData(FALSE);
}

LRESULT CDialupDlg::OnTimer(WPARAM, LPARAM) {
    if (m_bConnected) UpdateStatistics();
    return Default();
}

void CDialupDlg::UpdateStatistics() {
    if (RasApi.RasGetConnectionStatistics) {
        RAS_STATS stats;
        std::memset(&stats, 0, sizeof stats);
        stats.dwSize = sizeof stats;
        if (RasApi.RasGetConnectionStatistics(m_hRasConn, &stats) != 0) {
            OnDisconnect();
            std::memset(&stats, 0, sizeof stats);
        }
        m_strSendBytes = ByteCountText(stats.dwBytesXmited);
        m_strRecvBytes = ByteCountText(stats.dwBytesRcved);
        m_strDuration = ConnectDurationText(stats.dwConnectDuration);
        m_strSpeed = SpeedText(stats.dwBps);
        UpdateData(FALSE);
        return;
    }

    DWORD received = 0, sent = 0, speed = 0;
    HKEY key = nullptr;
    const HKEY root = WizardSystem_get().dialupCountersRoot;
    if (::RegOpenKeyExA(root, kCountersKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        received = readCounter(key, "Dial-Up Adapter\\TotalBytesRecvd");
        sent = readCounter(key, "Dial-Up Adapter\\TotalBytesXmit");
        speed = readCounter(key, "Dial-Up Adapter\\ConnectSpeed");
        ::RegCloseKey(key);
    }
    if (speed == 0) {
        OnDisconnect();
        return;
    }
    m_strDuration = ConnectDurationText(WizardSystem_get().dialupClock.tickCount() - m_dwConnectTick);
    m_strSpeed = SpeedText(speed);
    m_strSendBytes = ByteCountText(sent);
    m_strRecvBytes = ByteCountText(received);
    UpdateData(FALSE);
}

LRESULT CDialupDlg::OnTrayNotify(WPARAM iconId, LPARAM mouseMsg) {
    if (iconId != kTrayIconId || mouseMsg != WM_LBUTTONDOWN) return 0;
    if (m_bHidden) {
        ShowWindow(SW_SHOW);
        m_bHidden = FALSE;
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    } else {
        ShowWindow(SW_HIDE);
        m_bHidden = TRUE;
    }
    return 0;
}

void CDialupDlg::OnHide() {
    ShowWindow(SW_HIDE);
    m_bHidden = TRUE;
}

void CDialupDlg::OnExit() { CDialog::OnOK(); }

void CDialupDlg::OnProperties() {
    CRasBook book;
    std::string entry = m_listConn.GetWindowText();
    book.EditEntry(m_hWnd, nullptr, entry.c_str());
}

LRESULT CDialupDlg::OnDestroy(WPARAM, LPARAM) {
    ::Shell_NotifyIconA(NIM_DELETE, &m_nid);
    return Default();
}

LRESULT CDialupDlg::OnPaint(WPARAM, LPARAM) {
    if (!IsIconic()) return Default();
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    ::SendMessageA(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    int cx = ::GetSystemMetrics(SM_CXICON);
    int cy = ::GetSystemMetrics(SM_CYICON);
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    int x = (rc.right - rc.left - cx + 1) / 2;
    int y = (rc.bottom - rc.top - cy + 1) / 2;
    ::DrawIcon(dc, x, y, m_hIcon);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}
