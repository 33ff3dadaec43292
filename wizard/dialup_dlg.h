// The dial-up control dialog: lists the entries of the default phone book
// with the wizard's own entry preselected, dials the chosen one with
// window-message notification and shows each dialling state, then the
// connection's duration, bytes and speed every 100 ms until the user hangs
// up or the link is lost. It adopts a connection that is already active,
// hides to a notification-area icon, opens the system's properties of an
// entry, and on Exit ends without hanging up.
#pragma once

#include "ui/controls.h"
#include "ui/dialog.h"

#include <windows.h>

#include <ras.h>
#include <shellapi.h>

#include <string>

class CLangMng;

// The message that the remote-access service notifies a dial with,
// registered under the name "RasDialEvent" when the program starts.
extern const UINT g_uRasDialEventMsg;

// The tray icon's callback message, its id and the statistics timer.
const UINT kTrayNotifyMsg = 0x405;
const UINT kTrayIconId = 5;
const UINT_PTR kStatsTimerId = 1;
const UINT kStatsTimerPeriod = 100;
// The size of the tray icon record handed to the shell.
const DWORD kTrayRecordSize = 488;

// "," before each group of three characters counted from the right end,
// while at least one character stays to its left ("1234567" ->
// "1,234,567"; a sign counts as a character).
std::string AddThousandsSeparators(const std::string &text);
// A number of milliseconds as hours, minutes and seconds "%02d:%02d:%02d".
std::string ConnectDurationText(DWORD milliseconds);
// The status text of a dialling state: the state's language text or its
// English default; empty for a state without a text.
std::string DialStateText(const CLangMng *lang, DWORD state);
// The text of a dial's error code: the system's own text, or, when the
// system has none for the code, "Remote access error <code>." (the words
// from the language layer).
std::string DialErrorText(const CLangMng *lang, UINT error);
// A byte count with separators and " Byte".
std::string ByteCountText(DWORD bytes);
// A speed with separators and " bps".
std::string SpeedText(DWORD bps);

// The window timer of the dialog, with the system's clock (the system's
// entries of the wizard's table).
BOOL SystemSetTimer(HWND hwnd, UINT_PTR id, UINT periodMs);
BOOL SystemKillTimer(HWND hwnd, UINT_PTR id);

class CDialupDlg : public CDialog {
public:
    explicit CDialupDlg(CWnd *parent = nullptr);
    ~CDialupDlg() override;

    CComboBox m_listConn;
    std::string m_strStatus;
    std::string m_strRecvBytes;
    std::string m_strSendBytes;
    std::string m_strDuration;
    std::string m_strSpeed;
    HICON m_hIcon;
    CFont m_font;
    HRASCONN m_hRasConn = nullptr;
    BOOL m_bConnected = FALSE;
    BOOL m_bHidden = FALSE;
    NOTIFYICONDATAA m_nid;
    DWORD m_dwConnectTick = 0;

    BOOL OnInitDialog() override;
    // Fills the list from the default phone book and selects the
    // preferred entry.
    void FillConnectionList();
    // Adopts the first active connection; TRUE when there was one.
    BOOL CheckActiveConnection();
    void UpdateStatistics();

    void OnDial();
    void OnDisconnect();
    void OnExit();
    void OnHide();
    void OnProperties();
    LRESULT OnRasDialEvent(WPARAM state, LPARAM error);
    LRESULT OnTrayNotify(WPARAM iconId, LPARAM mouseMsg);
    LRESULT OnTimer(WPARAM id, LPARAM);
    LRESULT OnDestroy(WPARAM, LPARAM);
    LRESULT OnPaint(WPARAM, LPARAM);

protected:
    void DoDataExchange(CDataExchange *dx) override;
    bool OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT *result) override;

private:
    // Selects the first item after the first, wrapping round, whose text
    // begins with a name (letter case ignored); -1 when none matches.
    int SelectByPrefix(const std::string &name);
    void EnableIdleControls(BOOL enable);
    void ClearFigures();
    void StartTimer();
    void StopTimer();
};
