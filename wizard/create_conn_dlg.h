// Create Dial Up Connection: the form of one connection creation and the
// window that follows it to its end. Mode 0 lists the COM ports, mode 1 the
// installed modems. Create builds the model's initialisation command, fills
// the job record, keeps the form for a resume after a restart and starts
// the creation worker; the dialog then shows the worker's progress, answers
// its restart request and shows the result.
#pragma once

#include "ui/controls.h"
#include "ui/dialog.h"

#include <string>

// An edit that lets through only the characters of its kind of text, typed
// or pasted, so that what it shows is what the form takes.
class CFilteredEdit : public CEdit {
public:
    // accepts: whether a typed character gets through (flags: the high half
    // of the key message's parameter); filter: a pasted text with every
    // other character dropped.
    CFilteredEdit(bool (*accepts)(UINT ch, UINT flags), std::string (*filter)(const std::string &text))
        : m_accepts(accepts), m_filter(filter) {}
    void OnChar(UINT ch, UINT repeat, UINT flags);

protected:
    bool OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT *result) override;

private:
    bool (*m_accepts)(UINT ch, UINT flags);
    std::string (*m_filter)(const std::string &text);
};

// Whether a typed character reaches the dial number: the dial characters,
// backspace, and Ctrl+C or Ctrl+V on a first press of the C or V key
// (flags: the high half of the key message's parameter).
bool PhoneEditAcceptsChar(UINT ch, UINT flags);
// Whether a typed character reaches the APN: letters, digits, hyphen and
// dot, backspace, and Ctrl+C or Ctrl+V as for the dial number.
bool ApnEditAcceptsChar(UINT ch, UINT flags);

// The dial-number edit: only the characters of a dial string get through.
class CPhoneEdit : public CFilteredEdit {
public:
    CPhoneEdit();
};

// The APN edit: only the characters of an access point name get through.
class CApnEdit : public CFilteredEdit {
public:
    CApnEdit();
};
// The dial number with every character outside the dial characters
// dropped, at most maxChars long.
std::string FilterDialNumber(const std::string &text, size_t maxChars);
// The APN with every character that an access point name cannot hold
// (letters, digits, hyphen and dot are kept) dropped, at most maxChars long.
std::string FilterApn(const std::string &text, size_t maxChars);
// The model's context template with its first "%s" replaced by the APN and
// "%%" by "%"; every other conversion stays as it is written.
std::string FormatContextCommand(const std::string &contextTemplate, const std::string &apn);

// The longest text that each edit of the form takes: what the resume
// record keeps of a field.
const int kFormTextLimit = 63;

class CCreateConnDlg : public CDialog {
public:
    // Select Action: mode 0 phone on a COM port, 1 existing modem.
    CCreateConnDlg(int mode, CWnd *parent);
    // The start-up after a restart: mode 0, no owner, the form from the
    // resume record, creation at once.
    CCreateConnDlg();
    ~CCreateConnDlg() override;

    CProgressCtrl m_progress;
    CComboBox m_modelList;
    CComboBox m_portList;
    CPhoneEdit m_phoneEdit;
    CApnEdit m_apnEdit;
    BOOL m_bSavePassword = FALSE;
    std::string m_strEntryName;
    std::string m_strTelNumber;
    std::string m_strPassword;
    std::string m_strUserName;
    std::string m_strApn;
    BOOL m_bEnableApn = FALSE;
    int m_nProgress = 0;
    BOOL m_bAuto = FALSE;
    HICON m_hIcon = nullptr;
    int m_nMode = 0;
    CFont m_font;

    BOOL OnInitDialog() override;
    void OnCancel() override;

    static std::string LoadDefaultEntryName();
    BOOL FillPortList();
    BOOL FillModemList();
    void LocalizeControls();
    void EnableInputs(BOOL enable);
    void OnEnableApn();
    void OnInputChanged();
    void OnEnterKey();
    void OnCreateConnection();
    void ResumeFromSettings();
    // The chosen port is gone: says so over the form.
    void ReportPortGone();
    // Whether a COM port of that name is present now.
    static bool PortIsPresent(const std::string &port);
    LRESULT OnProgressStep(WPARAM w, LPARAM l);
    LRESULT OnCreateDone(WPARAM w, LPARAM l);
    LRESULT OnRestartNeeded(WPARAM w, LPARAM l);

    // From Create until the worker's completion message.
    bool IsCreating() const { return m_creating; }

protected:
    void DoDataExchange(CDataExchange *dx) override;
    bool OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT *result) override;

private:
    // Members to controls, with the text-change handler told so.
    void TransferToControls();
    bool m_creating = false;
    bool m_transferring = false;
};

// The restart that the user accepts: Windows' ExitWindowsEx with the
// shutdown privilege (the system's entry of the wizard's table).
BOOL SystemRestart(UINT flags, DWORD reason);
