#include "create_conn_dlg.h"

#include "actions.h"
#include "at_command.h"
#include "create_conn_job.h"
#include "device_enum.h"
#include "ini_file.h"
#include "lang_mng.h"
#include "registry_state.h"
#include "resource.h"
#include "ui/app.h"
#include "wizard_system.h"
#include "wizard_app.h"
#include "wizard_messages.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char kDialChars[] = "0123456789aAbBcCdDtTpPwW*#+,!@";
const UINT kCtrlC = 3, kCtrlV = 22, kBackspace = 8;
const UINT kFirstPressOfC = 0x2E, kFirstPressOfV = 0x2F;

const int kProgressEnd = 300;
const int kProgressStep = 50;

const CtrlText kCreateTexts[] = {
    {IDC_GROUP_COMM, "Gprs_CommSetting", "Communication Setting"},
    {IDC_LABEL_PORT, "Gprs_Port", "Port:"},
    {IDC_GROUP_DIALUP, "Gprs_DialupSetting", "Dialup Setting"},
    {IDC_LABEL_MODEL, "Gprs_Model", "Model:"},
    {IDC_ENABLE_APN, "Gprs_ApnSpecified", "Enable APN"},
    {IDC_LABEL_APN_NAME, "Gprs_ApnName", "APN Name:"},
    {IDC_LABEL_PHONE_NUMBER, "Gprs_PhoneNum", "Phone Number:"},
    {IDC_LABEL_USER_NAME, "Gprs_UserName", "User Name:"},
    {IDC_LABEL_PASSWORD, "Gprs_Password", "Password:"},
    {IDC_SAVE_PASSWORD, "Gprs_SavePwd", "Save Password"},
    {IDOK, "Dict_Create", "Create"},
    {IDCANCEL, "Dict_Cancel", "Cancel"},
};

const int kTextlessControls[] = {IDC_PORT_LIST, IDC_MODEL_LIST, IDC_APN_NAME,
                                 IDC_TEL_NUMBER, IDC_USER_NAME, IDC_PASSWORD};
const int kInputs[] = {IDC_ENABLE_APN, IDC_APN_NAME,  IDC_MODEL_LIST,    IDC_USER_NAME,
                       IDC_TEL_NUMBER, IDC_PASSWORD, IDC_SAVE_PASSWORD, IDOK};
const int kLimitedEdits[] = {IDC_APN_NAME, IDC_TEL_NUMBER, IDC_USER_NAME, IDC_PASSWORD};

// The NT family restarts only for a process that has switched on its
// shutdown privilege; Windows 95, 98 and ME have no such privilege.
void EnableShutdownPrivilege() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
    TOKEN_PRIVILEGES tp;
    std::memset(&tp, 0, sizeof tp);
    if (::LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &tp.Privileges[0].Luid)) {
        tp.PrivilegeCount = 1;
        tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        ::AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr);
    }
    ::CloseHandle(token);
}

std::string KeepOnly(const std::string &text, bool (*keep)(char), size_t maxChars) {
    std::string out;
    for (char c : text) {
        if (out.size() >= maxChars) break;
        if (keep(c)) out += c;
    }
    return out;
}

bool IsDialChar(char c) { return c != '\0' && std::strchr(kDialChars, c) != nullptr; }

bool IsApnChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

void CopyField(char (&field)[64], const std::string &text) { lstrcpynA(field, text.c_str(), sizeof field); }

// The first item whose text equals the text exactly; -1 when none does.
int ExactItem(const CComboBox &list, const std::string &text) {
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetLBText(i) == text) return i;
    return -1;
}

}  // namespace

BOOL SystemRestart(UINT flags, DWORD reason) {
    EnableShutdownPrivilege();
    return ::ExitWindowsEx(flags, reason);
}

// ------------------------------------------------------------ the filters

namespace {

// Backspace and a first press of Ctrl+C or Ctrl+V get into every filtered
// edit; 0 when the character is none of them, 1 when it gets in, -1 when
// it is a held or extended copy or paste key.
int EditKeyVerdict(UINT ch, UINT flags) {
    if (ch == kBackspace) return 1;
    if (ch == kCtrlC) return flags == kFirstPressOfC ? 1 : -1;
    if (ch == kCtrlV) return flags == kFirstPressOfV ? 1 : -1;
    return 0;
}

}  // namespace

bool PhoneEditAcceptsChar(UINT ch, UINT flags) {
    if (int v = EditKeyVerdict(ch, flags)) return v > 0;
    return ch < 0x80 && IsDialChar(static_cast<char>(ch));
}

bool ApnEditAcceptsChar(UINT ch, UINT flags) {
    if (int v = EditKeyVerdict(ch, flags)) return v > 0;
    return ch < 0x80 && IsApnChar(static_cast<char>(ch));
}

std::string FilterDialNumber(const std::string &text, size_t maxChars) { return KeepOnly(text, IsDialChar, maxChars); }

std::string FilterApn(const std::string &text, size_t maxChars) { return KeepOnly(text, IsApnChar, maxChars); }

std::string FormatContextCommand(const std::string &contextTemplate, const std::string &apn) {
    std::string out;
    bool apnUsed = false;
    for (size_t i = 0; i < contextTemplate.size(); ++i) {
        char c = contextTemplate[i];
        if (c == '%' && i + 1 < contextTemplate.size()) {
            char next = contextTemplate[i + 1];
            if (next == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (next == 's' && !apnUsed) {
                out += apn;
                apnUsed = true;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// ------------------------------------------------------------ the edits

namespace {

std::string PastedDialNumber(const std::string &text) { return FilterDialNumber(text, text.size()); }
std::string PastedApn(const std::string &text) { return FilterApn(text, text.size()); }

}  // namespace

bool CFilteredEdit::OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT *result) {
    if (msg == WM_CHAR) {
        OnChar(static_cast<UINT>(w), LOWORD(l), HIWORD(l));
        *result = 0;
        return true;
    }
    if (msg == WM_PASTE) {
        // A pasted text keeps only the characters of the edit's kind.
        *result = Default();
        std::string text = GetWindowText();
        std::string kept = m_filter(text);
        if (kept != text) {
            SetWindowText(kept);
            SetSel(static_cast<int>(kept.size()), static_cast<int>(kept.size()));
        }
        return true;
    }
    return CEdit::OnWndMsg(msg, w, l, result);
}

void CFilteredEdit::OnChar(UINT ch, UINT, UINT flags) {
    if (m_accepts(ch, flags)) Default();
}

CPhoneEdit::CPhoneEdit() : CFilteredEdit(PhoneEditAcceptsChar, PastedDialNumber) {}

CApnEdit::CApnEdit() : CFilteredEdit(ApnEditAcceptsChar, PastedApn) {}

// ------------------------------------------------------------ the dialog

CCreateConnDlg::CCreateConnDlg(int mode, CWnd *parent) : CDialog(IDD_CREATE_CONN, parent), m_nMode(mode) {
    m_hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

CCreateConnDlg::CCreateConnDlg() : CDialog(IDD_CREATE_CONN, nullptr), m_bAuto(TRUE), m_nMode(0) {
    m_hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

CCreateConnDlg::~CCreateConnDlg() = default;

void CCreateConnDlg::DoDataExchange(CDataExchange *dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CREATE_PROGRESS, m_progress);
    DDX_Control(dx, IDC_MODEL_LIST, m_modelList);
    DDX_Control(dx, IDC_PORT_LIST, m_portList);
    DDX_Control(dx, IDC_TEL_NUMBER, m_phoneEdit);
    DDX_Control(dx, IDC_APN_NAME, m_apnEdit);
    DDX_Check(dx, IDC_SAVE_PASSWORD, m_bSavePassword);
    DDX_Text(dx, IDC_TEL_NUMBER, m_strTelNumber);
    DDX_Text(dx, IDC_PASSWORD, m_strPassword);
    DDX_Text(dx, IDC_USER_NAME, m_strUserName);
    DDX_Text(dx, IDC_APN_NAME, m_strApn);
    DDX_Check(dx, IDC_ENABLE_APN, m_bEnableApn);
}

bool CCreateConnDlg::OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT *result) {
    static const MsgMapEntry<CCreateConnDlg> kMap[] = {
        OnCommandEntry<CCreateConnDlg>(IDOK, &CCreateConnDlg::OnCreateConnection),
        OnCommandEntry<CCreateConnDlg>(IDC_ENTER_KEY, &CCreateConnDlg::OnEnterKey),
        OnCommandEntry<CCreateConnDlg>(IDC_ENABLE_APN, &CCreateConnDlg::OnEnableApn),
        OnCommandEntry<CCreateConnDlg>(IDC_SAVE_PASSWORD, &CCreateConnDlg::OnInputChanged),
        OnCommandEntry<CCreateConnDlg>(IDC_TEL_NUMBER, &CCreateConnDlg::OnInputChanged, EN_CHANGE),
        OnCommandEntry<CCreateConnDlg>(IDC_USER_NAME, &CCreateConnDlg::OnInputChanged, EN_CHANGE),
        OnCommandEntry<CCreateConnDlg>(IDC_PASSWORD, &CCreateConnDlg::OnInputChanged, EN_CHANGE),
        OnMessageEntry<CCreateConnDlg>(WM_CREATE_STEP, &CCreateConnDlg::OnProgressStep),
        OnMessageEntry<CCreateConnDlg>(WM_CREATE_DONE, &CCreateConnDlg::OnCreateDone),
        OnMessageEntry<CCreateConnDlg>(WM_NEED_RESTART, &CCreateConnDlg::OnRestartNeeded),
    };
    if (DispatchMessageMap(this, kMap, msg, w, l, result)) return true;
    return CDialog::OnWndMsg(msg, w, l, result);
}

std::string CCreateConnDlg::LoadDefaultEntryName() { return ReadWizardEntryName(); }

BOOL CCreateConnDlg::OnInitDialog() {
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    CDialog::OnInitDialog();

    m_progress.SetRange(0, kProgressEnd);
    m_progress.SetPos(0);
    m_nProgress = 0;

    CreateDialogFont(*this, m_font);
    LocalizeControls();
    for (int id : kLimitedEdits) ::SendMessageA(GetDlgItem(id), EM_LIMITTEXT, kFormTextLimit, 0);

    BOOL filled = m_nMode == 1 ? FillModemList() : FillPortList();
    if (!filled) {
        const CLangMng *lang = AppLangMng();
        std::string hint = m_nMode == 1 ? GetLangText(lang, "Gprs_NoModemHint", "No Modem Founded!")
                                        : GetLangText(lang, "Gprs_NoPortHint", "No Port Founded!");
        AppMessageBox(nullptr, hint, nullptr, MB_ICONEXCLAMATION | MB_OK);
        // Nothing to create with: only Cancel is left.
        ::EnableWindow(GetDlgItem(IDOK), FALSE);
        return TRUE;
    }
    m_portList.SetCurSel(0);
    EnableInputs(TRUE);

    std::vector<std::string> models;
    ReadModelList(kModemSetFile, models);
    for (const std::string &m : models) m_modelList.AddString(m);

    m_strEntryName = LoadDefaultEntryName();
    TransferToControls();
    OnEnableApn();
    OnInputChanged();
    if (m_bAuto) ResumeFromSettings();
    return TRUE;
}

void CCreateConnDlg::LocalizeControls() {
    const CLangMng *lang = AppLangMng();
    ApplyControlTexts(*this, lang, kCreateTexts, sizeof kCreateTexts / sizeof kCreateTexts[0], m_font);
    if (m_nMode == 1) SetDlgItemText(IDC_LABEL_PORT, GetLangText(lang, "Gprs_MdmSel", "Modem:"));
    for (int id : kTextlessControls) ApplyControlFont(*this, id, m_font);
    SetWindowText(GetLangText(lang, "Gprs_CreateCaption", "Create Dialup Connection"));
}

BOOL CCreateConnDlg::FillPortList() {
    std::vector<std::string> filters;
    ReadComSet(filters);
    const std::string serial = filters.size() > 0 ? filters[0] : std::string();
    const std::string bluetooth = filters.size() > 1 ? filters[1] : std::string();
    std::vector<std::string> ports;
    if (!serial.empty() && !bluetooth.empty()) {
        ListPorts(serial, ports);
        for (const std::string &p : ports) m_portList.AddString(p);
        ListPorts(bluetooth, ports);
    } else {
        ListPorts(std::string(), ports);
    }
    for (const std::string &p : ports) m_portList.AddString(p);
    return m_portList.GetCount() > 0 ? TRUE : FALSE;
}

BOOL CCreateConnDlg::FillModemList() {
    CModemListEnum modems;
    while (modems.Next()) {
    }
    for (const std::string &m : modems.Collected()) m_portList.AddString(m);
    return m_portList.GetCount() > 0 ? TRUE : FALSE;
}

void CCreateConnDlg::EnableInputs(BOOL enable) {
    for (int id : kInputs) ::EnableWindow(GetDlgItem(id), enable);
}

void CCreateConnDlg::OnEnableApn() {
    UpdateData(TRUE);
    ::EnableWindow(GetDlgItem(IDC_APN_NAME), m_bEnableApn);
    m_strTelNumber = m_bEnableApn ? "*99***1#" : "*99#";
    TransferToControls();
}

void CCreateConnDlg::TransferToControls() {
    m_transferring = true;
    UpdateData(FALSE);
    m_transferring = false;
}

void CCreateConnDlg::OnInputChanged() {
    // A text set while the members go to the controls changes only the
    // state of Create: reading the controls back now would take the
    // values that have not been transferred yet.
    if (m_transferring)
        m_strTelNumber = GetDlgItemText(IDC_TEL_NUMBER);
    else
        UpdateData(TRUE);
    // While a creation runs, Create stays disabled.
    if (!m_creating) ::EnableWindow(GetDlgItem(IDOK), m_strTelNumber.empty() ? FALSE : TRUE);
}

void CCreateConnDlg::OnEnterKey() {
    HWND focus = ::GetFocus();
    if (!focus) return;
    if (focus == GetDlgItem(IDOK)) {
        OnCreateConnection();
        return;
    }
    NextDlgCtrl();
}

void CCreateConnDlg::OnCreateConnection() {
    // A creation needs a port or modem, a dial number, and no creation
    // under way.
    if (m_creating || m_portList.GetCurSel() < 0) return;

    CModemSettings settings;
    const CLangMng *lang = AppLangMng();
    UpdateData(TRUE);
    // Whatever reached the edits (a text set by a program, the resume
    // record), only what a dial number and an access point name may hold
    // goes on, and the edits show what goes on.
    const std::string telNumber = FilterDialNumber(m_strTelNumber, kFormTextLimit);
    const std::string apn = FilterApn(m_strApn, kFormTextLimit);
    if (telNumber != m_strTelNumber || apn != m_strApn) {
        m_strTelNumber = telNumber;
        m_strApn = apn;
        TransferToControls();
    }
    if (m_strTelNumber.empty()) return;
    std::string listText = m_portList.GetLBText(m_portList.GetCurSel());
    // The port may have gone since the list was filled: nothing is created
    // on a port other than the chosen one, and the form stays open.
    if (m_nMode == 0 && !PortIsPresent(listText)) {
        ReportPortGone();
        return;
    }
    if (m_modelList.GetCurSel() >= 0)
        ReadModelSettings(kModemSetFile, m_modelList.GetLBText(m_modelList.GetCurSel()), settings);

    std::string initCommand;
    if (m_bEnableApn) {
        CAtCommand at;
        at.SetDelimiter(settings.CmdDelimitor);
        at.SetTerminator(settings.CmdTerminator);
        at.AddCommand(FormatContextCommand(settings.CmdContSet, m_strApn));
        at.Build(initCommand);
    }

    ::EnableWindow(GetDlgItem(IDOK), FALSE);
    ::EnableWindow(GetDlgItem(IDCANCEL), FALSE);
    m_progress.ShowWindow(SW_SHOW);
    m_creating = true;

    auto *job = new CreateConnJob;
    g_pActiveJob = job;
    job->initCommand = initCommand;
    job->savePassword = m_bSavePassword;
    job->entryName = m_strEntryName;
    job->password = m_strPassword;
    job->dialNumber = m_strTelNumber;
    job->userName = m_strUserName;
    if (m_nMode == 1)
        job->modemName = listText;
    else
        job->port = listText;
    job->langMng = lang;
    job->modelSettings = settings;

    if (!m_bAuto && m_nMode != 1) {
        std::memset(&WizardSettings, 0, sizeof WizardSettings);
        if (m_bEnableApn) {
            WizardSettings.SelAPN = 1;
            CopyField(WizardSettings.APNName, m_strApn);
        }
        CopyField(WizardSettings.Port, job->port);
        CopyField(WizardSettings.ModelName,
                  m_modelList.GetCurSel() >= 0 ? m_modelList.GetLBText(m_modelList.GetCurSel()) : std::string());
        CopyField(WizardSettings.TelName, m_strTelNumber);
        CopyField(WizardSettings.UserName, m_strUserName);
        CopyField(WizardSettings.userPsw, m_strPassword);
        WizardSettings.SavePsw = m_bSavePassword ? 1 : 0;
    }

    HANDLE thread = ::CreateThread(nullptr, 0, CreateConnectionThread, job, 0, nullptr);
    if (!thread) {
        delete g_pActiveJob;
        g_pActiveJob = nullptr;
        m_creating = false;
        CDialog::OnOK();
        return;
    }
    ::CloseHandle(thread);
}

void CCreateConnDlg::OnCancel() {
    // A running creation cannot be cancelled: Escape and the close box
    // wait for its end.
    if (m_creating) return;
    CDialog::OnCancel();
}

LRESULT CCreateConnDlg::OnProgressStep(WPARAM, LPARAM) {
    m_nProgress += kProgressStep;
    if (m_nProgress > kProgressEnd) m_nProgress = kProgressEnd;
    m_progress.SetPos(m_nProgress);
    return 0;
}

LRESULT CCreateConnDlg::OnCreateDone(WPARAM, LPARAM) {
    CreateConnJob *job = g_pActiveJob;
    if (!job) return 0;
    std::string text = job->resultText;
    int icon = job->resultIcon;
    if (!text.empty()) {
        CWinApp *app = AfxGetApp();
        std::string caption = app ? app->m_pszAppName : std::string();
        AppMessageBox(m_hWnd, text, caption.c_str(), static_cast<UINT>(icon) | MB_OK);
    }
    const bool success = icon == MB_ICONINFORMATION;
    delete job;
    g_pActiveJob = nullptr;
    m_creating = false;
    if (success) {
        ShowWindow(SW_HIDE);
        RunDialupAfterCreation();
    }
    CDialog::OnOK();
    return 0;
}

LRESULT CCreateConnDlg::OnRestartNeeded(WPARAM, LPARAM) {
    SaveWizardSettings();
    SetAutoStart();
    const CLangMng *lang = AppLangMng();
    std::string question =
        GetLangText(lang, "Gprs_RestartPcHint", "You must restart your computer to finish creating the dial up connection") +
        "\r\n" + GetLangText(lang, "Sys_QueryRestartPcNow", "Do you want to restart your computer now ?");
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        PostMessage(WM_CLOSE);
        WizardSystem_get().requestRestart(EWX_REBOOT, 4);
        return 0;
    }
    // The stored record and the autostart value stay for the next logon.
    std::exit(0);
}

void CCreateConnDlg::ResumeFromSettings() {
    m_bSavePassword = WizardSettings.SavePsw ? TRUE : FALSE;
    m_strTelNumber = WizardSettings.TelName;
    m_strPassword = WizardSettings.userPsw;
    m_strUserName = WizardSettings.UserName;
    m_strApn = WizardSettings.APNName;
    m_bEnableApn = WizardSettings.SelAPN ? TRUE : FALSE;
    int port = ExactItem(m_portList, WizardSettings.Port);
    if (port >= 0) m_portList.SetCurSel(port);
    m_modelList.SetCurSel(ExactItem(m_modelList, WizardSettings.ModelName));
    TransferToControls();
    ::EnableWindow(GetDlgItem(IDC_APN_NAME), m_bEnableApn);
    ClearAutoStart();
    if (port < 0) {
        // The resumed port is gone: the form is the user's from here on,
        // and a creation that the user starts keeps its own resume record.
        m_bAuto = FALSE;
        ReportPortGone();
        return;
    }
    OnCreateConnection();
    // A creation that did not start leaves the form to the user likewise.
    if (!m_creating) m_bAuto = FALSE;
}

void CCreateConnDlg::ReportPortGone() {
    std::string hint = GetLangText(AppLangMng(), "Gprs_NoPortHint", "No Port Founded!");
    AppMessageBox(m_hWnd, hint, nullptr, MB_ICONEXCLAMATION | MB_OK);
}

bool CCreateConnDlg::PortIsPresent(const std::string &port) {
    std::vector<std::string> ports;
    ListPorts(std::string(), ports);
    for (const std::string &p : ports)
        if (p == port) return true;
    return false;
}
