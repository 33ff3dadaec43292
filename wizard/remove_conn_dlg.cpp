#include "remove_conn_dlg.h"

#include "lang_mng.h"
#include "ras_book.h"
#include "registry_state.h"
#include "resource.h"
#include "shortcut.h"
#include "ui/app.h"
#include "wizard_app.h"

#include <cstdio>
#include <cstring>

namespace {
const CtrlText kRemoveTexts[] = {
    {IDC_REMOVE_HINT, "Gprs_ConRemoveHint",
     "Please Check all the Connection you want to Remove ,\t\t\t\t\tthen Click on Remove Button."},
    {IDC_CHECK_ALL, "Dict_CheckAll", "Check All"},
    {IDC_CLEAR_ALL, "Dict_ClearAll", "Clear All"},
    {IDOK, "Dict_Remove", "Remove"},
    {IDCANCEL, "Dict_Cancel", "Cancel"},
};

const int kSlots = 100;
}  // namespace

CRemoveConnDlg::CRemoveConnDlg(CWnd *parent) : CDialog(IDD_REMOVE_CONN, parent) {
    m_hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

void CRemoveConnDlg::DoDataExchange(CDataExchange *dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_REMOVE_LIST, m_listConn);
}

bool CRemoveConnDlg::OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT *result) {
    static const MsgMapEntry<CRemoveConnDlg> kMap[] = {
        OnCommandEntry<CRemoveConnDlg>(IDC_CHECK_ALL, &CRemoveConnDlg::OnCheckAll),
        OnCommandEntry<CRemoveConnDlg>(IDC_CLEAR_ALL, &CRemoveConnDlg::OnClearAll),
        OnCommandEntry<CRemoveConnDlg>(IDOK, &CRemoveConnDlg::OnRemove),
    };
    if (DispatchMessageMap(this, kMap, msg, w, l, result)) return true;
    return CDialog::OnWndMsg(msg, w, l, result);
}

BOOL CRemoveConnDlg::OnInitDialog() {
    CRegistryKey key(TRUE);
    CRasBook book;

    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    CreateDialogFont(*this, m_font);
    const CLangMng *lang = AppLangMng();
    ApplyControlTexts(*this, lang, kRemoveTexts, sizeof kRemoveTexts / sizeof kRemoveTexts[0], m_font);
    m_listConn.SetFont(m_font);
    SetWindowText(GetLangText(lang, "Gprs_ConRemoveCaption", "Remove Connections"));

    m_listConn.SetExtendedStyle(m_listConn.GetExtendedStyle() | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    RECT rc;
    ::GetWindowRect(m_listConn.m_hWnd, &rc);
    m_listConn.InsertColumn(0, "", LVCFMT_LEFT, rc.right - rc.left - 5);

    if (!key.Open(HKEY_CURRENT_USER, kInstalledConnKeyPath)) return TRUE;
    for (int n = 0; n < kSlots; ++n) {
        char slot[32];
        std::snprintf(slot, sizeof slot, "Connection%d", n);
        std::string name;
        key.ReadString(slot, name);
        if (name.empty()) continue;
        if (ValidateRasEntryName(name.c_str()) == ERROR_ALREADY_EXISTS)
            m_listConn.InsertItem(m_listConn.GetItemCount(), name);
        else
            key.DeleteValue(slot);
    }
    return TRUE;
}

void CRemoveConnDlg::SetAllImages(UINT image) {
    for (int i = 0; i < m_listConn.GetItemCount(); ++i)
        m_listConn.SetItemState(i, INDEXTOSTATEIMAGEMASK(image), LVIS_STATEIMAGEMASK);
}

void CRemoveConnDlg::OnCheckAll() { SetAllImages(kTickedImage); }

void CRemoveConnDlg::OnClearAll() { SetAllImages(kUntickedImage); }

void CRemoveConnDlg::OnRemove() {
    CRasBook book;
    for (int i = 0; i < m_listConn.GetItemCount(); ++i) {
        if ((m_listConn.GetItemState(i, LVIS_STATEIMAGEMASK) >> 12) == kUntickedImage) continue;
        char name[MAX_PATH];
        std::memset(name, 0, sizeof name);
        m_listConn.GetItemText(i, 0, name, sizeof name);
        if (name[0] == '\0') continue;
        book.DeleteEntry(nullptr, name);
        DeleteDesktopShortcut(name);
    }
    CDialog::OnOK();
}
