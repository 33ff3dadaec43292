#include "ui/wnd.h"

#include "ui/app.h"

#include <vector>

namespace {
const char kObjectProp[] = "AirvaneWndObject";
}

CWnd::~CWnd() {
    if (m_oldProc && m_hWnd) UnsubclassWindow();
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) UnbindObject();
}

CWnd *CWnd::FromHandlePermanent(HWND hwnd) {
    if (!hwnd) return nullptr;
    return static_cast<CWnd *>(::GetPropA(hwnd, kObjectProp));
}

void CWnd::BindObject(HWND hwnd) {
    m_hWnd = hwnd;
    ::SetPropA(hwnd, kObjectProp, this);
}

void CWnd::UnbindObject() {
    if (m_hWnd) ::RemovePropA(m_hWnd, kObjectProp);
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    m_hWnd = nullptr;
    return h;
}

std::string CWnd::WindowText(HWND hwnd) {
    if (!hwnd) return std::string();
    int n = ::GetWindowTextLengthA(hwnd);
    if (n <= 0) return std::string();
    std::vector<char> buf(static_cast<size_t>(n) + 1, '\0');
    ::GetWindowTextA(hwnd, buf.data(), n + 1);
    return std::string(buf.data());
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
    if (!hwnd || m_hWnd) return FALSE;
    BindObject(hwnd);
    m_oldProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::SubclassProc)));
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(int id, const CWnd &parent) { return SubclassWindow(parent.GetDlgItem(id)); }

HWND CWnd::UnsubclassWindow() {
    if (!m_hWnd || !m_oldProc) return nullptr;
    ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_oldProc));
    m_oldProc = nullptr;
    UnbindObject();
    return Detach();
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    LRESULT result = 0;
    if (OnWndMsg(msg, w, l, &result)) return result;
    return DefWindowProc(msg, w, l);
}

bool CWnd::OnWndMsg(UINT, WPARAM, LPARAM, LRESULT *) { return false; }

LRESULT CWnd::Default() { return DefWindowProc(m_curMsg.message, m_curMsg.wParam, m_curMsg.lParam); }

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (m_oldProc) return ::CallWindowProcA(m_oldProc, m_hWnd, msg, w, l);
    return ::DefWindowProcA(m_hWnd, msg, w, l);
}

void CWnd::OnNcDestroyed() {
    // The application's main window going away ends the program's
    // message loop.
    CWinApp *app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        ::PostQuitMessage(0);
        app->m_pMainWnd = nullptr;
    }
}

LRESULT CALLBACK CWnd::SubclassProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    CWnd *self = FromHandlePermanent(hwnd);
    if (!self) return ::DefWindowProcA(hwnd, msg, w, l);
    MSG saved = self->m_curMsg;
    self->m_curMsg = MSG{hwnd, msg, w, l, 0, {0, 0}};
    LRESULT r;
    if (msg == WM_NCDESTROY) {
        WNDPROC old = self->m_oldProc;
        r = ::CallWindowProcA(old, hwnd, msg, w, l);
        ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        self->m_oldProc = nullptr;
        self->UnbindObject();
        self->m_hWnd = nullptr;
        self->OnNcDestroyed();
        return r;
    }
    r = self->WindowProc(msg, w, l);
    self->m_curMsg = saved;
    return r;
}
