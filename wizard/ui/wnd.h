// The window object of the wizard's dialog framework: a C++ object bound to
// one window, with a message map (a table of message and command handlers)
// that a class fills and a default handling that it falls back to.
#pragma once

#include <windows.h>

#include <string>

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd();
    CWnd(const CWnd &) = delete;
    CWnd &operator=(const CWnd &) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The framework object that runs a window (a dialog or a subclassed
    // control), or null.
    static CWnd *FromHandlePermanent(HWND hwnd);

    // Binds the object to a window without taking over its messages.
    void Attach(HWND hwnd) { m_hWnd = hwnd; }
    HWND Detach();
    // Binds the object to a window and routes its messages through the
    // object's message map first; the window's own procedure stays the
    // default handling.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(int id, const CWnd &parent);
    HWND UnsubclassWindow();

    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    void SetWindowText(const std::string &text) { ::SetWindowTextA(m_hWnd, text.c_str()); }
    std::string GetWindowText() const { return WindowText(m_hWnd); }
    void SetDlgItemText(int id, const std::string &text) { ::SetDlgItemTextA(m_hWnd, id, text.c_str()); }
    std::string GetDlgItemText(int id) const { return WindowText(GetDlgItem(id)); }
    static std::string WindowText(HWND hwnd);

    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    void SetFont(HFONT font, BOOL redraw = TRUE) {
        ::SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
    }
    HFONT GetFont() const { return reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)); }
    HICON SetIcon(HICON icon, BOOL big) {
        return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL,
                                                      reinterpret_cast<LPARAM>(icon)));
    }
    LRESULT SendMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return ::SendMessageA(m_hWnd, msg, w, l); }
    BOOL PostMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return ::PostMessageA(m_hWnd, msg, w, l); }
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse) { return ::SetTimer(m_hWnd, id, elapse, nullptr); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    HWND SetFocus() { return ::SetFocus(m_hWnd); }
    BOOL DestroyWindow();

protected:
    // The object's window procedure: the message map, then the default.
    virtual LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l);
    // The message map of a class: true when it handled the message, with
    // the handler's result in *result. A class ends with its base's map.
    virtual bool OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT *result);
    // The default handling of the message being handled.
    LRESULT Default();
    virtual LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l);
    // Called after the window has gone (WM_NCDESTROY).
    virtual void OnNcDestroyed();

    void BindObject(HWND hwnd);
    void UnbindObject();

    WNDPROC m_oldProc = nullptr;
    MSG m_curMsg{};

private:
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
};

// One row of a message map: a command or notification of a control, a
// window message, or a message registered with the system by name.
template <class T>
struct MsgMapEntry {
    enum Kind { kCommand, kMessage, kRegistered };
    Kind kind;
    UINT message;            // kMessage: the message
    UINT code;               // kCommand: the notification code
    UINT id;                 // kCommand: the control id
    const UINT *registered;  // kRegistered: where the message number is kept
    void (T::*command)();
    LRESULT (T::*handler)(WPARAM, LPARAM);
};

template <class T>
MsgMapEntry<T> OnCommandEntry(UINT id, void (T::*fn)(), UINT code = BN_CLICKED) {
    return {MsgMapEntry<T>::kCommand, WM_COMMAND, code, id, nullptr, fn, nullptr};
}
template <class T>
MsgMapEntry<T> OnMessageEntry(UINT msg, LRESULT (T::*fn)(WPARAM, LPARAM)) {
    return {MsgMapEntry<T>::kMessage, msg, 0, 0, nullptr, nullptr, fn};
}
template <class T>
MsgMapEntry<T> OnRegisteredEntry(const UINT *msg, LRESULT (T::*fn)(WPARAM, LPARAM)) {
    return {MsgMapEntry<T>::kRegistered, 0, 0, 0, msg, nullptr, fn};
}

// Runs the first row of the map that matches the message.
template <class T, size_t N>
bool DispatchMessageMap(T *self, const MsgMapEntry<T> (&map)[N], UINT msg, WPARAM w, LPARAM l, LRESULT *result) {
    for (const MsgMapEntry<T> &e : map) {
        switch (e.kind) {
        case MsgMapEntry<T>::kCommand:
            if (msg == WM_COMMAND && LOWORD(w) == e.id && HIWORD(w) == e.code) {
                (self->*e.command)();
                *result = 0;
                return true;
            }
            break;
        case MsgMapEntry<T>::kMessage:
            if (msg == e.message) {
                *result = (self->*e.handler)(w, l);
                return true;
            }
            break;
        case MsgMapEntry<T>::kRegistered:
            if (*e.registered != 0 && msg == *e.registered) {
                *result = (self->*e.handler)(w, l);
                return true;
            }
            break;
        }
    }
    return false;
}
