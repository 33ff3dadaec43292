#include "ui/dialog.h"

#include "ui/app.h"
#include "wizard_system.h"

#include <vector>

HWND CDataExchange::PrepareCtrl(int id) const { return m_pDlgWnd->GetDlgItem(id); }

void DDX_Text(CDataExchange *dx, int id, std::string &value) {
    HWND ctrl = dx->PrepareCtrl(id);
    if (!ctrl) return;
    if (dx->m_bSaveAndValidate)
        value = CWnd::WindowText(ctrl);
    else
        ::SetWindowTextA(ctrl, value.c_str());
}

void DDX_Check(CDataExchange *dx, int id, BOOL &value) {
    HWND ctrl = dx->PrepareCtrl(id);
    if (!ctrl) return;
    if (dx->m_bSaveAndValidate)
        value = ::SendMessageA(ctrl, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    else
        ::SendMessageA(ctrl, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

void DDX_CBIndex(CDataExchange *dx, int id, int &index) {
    HWND ctrl = dx->PrepareCtrl(id);
    if (!ctrl) return;
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageA(ctrl, CB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(ctrl, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_Control(CDataExchange *dx, int id, CWnd &control) {
    if (control.m_hWnd) return;
    HWND ctrl = dx->PrepareCtrl(id);
    if (ctrl) control.SubclassWindow(ctrl);
}

CDialog::CDialog(UINT templateId, CWnd *parent) : m_templateId(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() {
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        HWND h = m_hWnd;
        UnbindObject();
        m_hWnd = nullptr;
        ::DestroyWindow(h);
    }
}

INT_PTR CDialog::DoModal() {
    HINSTANCE inst = AfxGetResourceHandle();
    HRSRC res = ::FindResourceA(inst, MAKEINTRESOURCEA(m_templateId), reinterpret_cast<LPCSTR>(RT_DIALOG));
    if (!res) return -1;
    HGLOBAL data = ::LoadResource(inst, res);
    auto tmpl = static_cast<LPCDLGTEMPLATEA>(::LockResource(data));
    if (!tmpl) return -1;

    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    bool reenableOwner = owner && ::IsWindowEnabled(owner);
    if (reenableOwner) ::EnableWindow(owner, FALSE);

    m_ended = false;
    m_nModalResult = -1;
    HWND hwnd = ::CreateDialogIndirectParamA(inst, tmpl, owner, &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    if (hwnd && !m_ended && m_hWnd) RunModalLoop();

    if (reenableOwner) ::EnableWindow(owner, TRUE);
    if (m_hWnd) {
        if (owner && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(owner);
        HWND h = m_hWnd;
        ::DestroyWindow(h);
    }
    return m_nModalResult;
}

void CDialog::RunModalLoop() {
    ShowWindow(SW_SHOWNORMAL);
    bool hooked = false;
    MSG msg;
    while (!m_ended) {
        if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            void (*const modalShown)(CDialog *) = WizardSystem_get().modalShown;
            if (!hooked && modalShown) {
                hooked = true;
                modalShown(this);
                continue;
            }
            ::WaitMessage();
            continue;
        }
        if (!::GetMessageA(&msg, nullptr, 0, 0)) {
            // The program is asked to end: pass the request on to the outer
            // loop and end this dialog.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            m_nModalResult = -1;
            m_ended = true;
            break;
        }
        if (!m_hWnd || !::IsDialogMessageA(m_hWnd, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
}

void CDialog::EndDialog(int result) {
    m_nModalResult = result;
    m_ended = true;
    if (m_hWnd) ShowWindow(SW_HIDE);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }

void CDialog::DoDataExchange(CDataExchange *) {}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CDialog::OnWndMsg(UINT msg, WPARAM w, LPARAM, LRESULT *result) {
    if (msg == WM_COMMAND && HIWORD(w) == BN_CLICKED) {
        if (LOWORD(w) == IDOK) {
            OnOK();
            *result = 0;
            return true;
        }
        if (LOWORD(w) == IDCANCEL) {
            OnCancel();
            *result = 0;
            return true;
        }
    }
    return false;
}

LRESULT CDialog::DefWindowProc(UINT, WPARAM, LPARAM) {
    m_wantDefault = true;
    return 0;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_INITDIALOG) {
        auto self = reinterpret_cast<CDialog *>(l);
        self->BindObject(hwnd);
        return self->OnInitDialog();
    }
    auto self = static_cast<CDialog *>(FromHandlePermanent(hwnd));
    if (!self) return FALSE;
    if (msg == WM_NCDESTROY) {
        // A dialog whose window goes away ends its modal run.
        self->UnbindObject();
        self->m_hWnd = nullptr;
        self->m_ended = true;
        self->OnNcDestroyed();
        return FALSE;
    }
    MSG saved = self->m_curMsg;
    bool savedDefault = self->m_wantDefault;
    self->m_curMsg = MSG{hwnd, msg, w, l, 0, {0, 0}};
    self->m_wantDefault = false;
    LRESULT result = 0;
    bool handled = self->OnWndMsg(msg, w, l, &result);
    if (self->m_wantDefault) handled = false;
    self->m_curMsg = saved;
    self->m_wantDefault = savedDefault;
    if (!handled) return FALSE;
    switch (msg) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
        return static_cast<INT_PTR>(result);
    default:
        ::SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, result);
        return TRUE;
    }
}
