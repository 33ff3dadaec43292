#include "select_action_dlg.h"

#include "actions.h"
#include "lang_mng.h"
#include "resource.h"
#include "ui/app.h"
#include "wizard_app.h"

namespace {
const CtrlText kSelectTexts[] = {
    {IDC_SELECT_PROMPT, "Gprs_SelPrompt", "Please Select the Operation"},
    {IDOK, "Dict_OK", "OK"},
    {IDCANCEL, "Dict_Cancel", "Cancel"},
};

const CtrlText kActions[] = {
    {0, "Gprs_CreateConnCable", "New Dialup Connection (Port)"},
    {1, "Gprs_CreateConnIrDA", "New Dialup Connection (Modem)"},
    {2, "Gprs_RemoveConnection", "Remove Connections"},
    {3, "Gprs_ChooseExistConnection", "Choose exists Connection"},
};
}  // namespace

CSelectActionDlg::CSelectActionDlg(CWnd *parent) : CDialog(IDD_SELECT_ACTION, parent) {
    m_hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

void CSelectActionDlg::DoDataExchange(CDataExchange *dx) {
    CDialog::DoDataExchange(dx);
    DDX_CBIndex(dx, IDC_ACTION_LIST, m_nSelAction);
}

BOOL CSelectActionDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    CreateDialogFont(*this, m_font);
    const CLangMng *lang = AppLangMng();
    ApplyControlTexts(*this, lang, kSelectTexts, sizeof kSelectTexts / sizeof kSelectTexts[0], m_font);
    SetWindowText(GetLangText(lang, "Gprs_SelCaption", "Select Action"));
    ApplyControlFont(*this, IDC_ACTION_LIST, m_font);

    HWND list = GetDlgItem(IDC_ACTION_LIST);
    for (const CtrlText &a : kActions) {
        std::string text = GetLangText(lang, a.key, a.englishDefault);
        ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    UpdateData(FALSE);
    return TRUE;
}

void CSelectActionDlg::OnOK() {
    UpdateData(TRUE);
    ShowWindow(SW_HIDE);
    RunActionDialog(ActionOfIndex(m_nSelAction));
    CDialog::OnOK();
}
