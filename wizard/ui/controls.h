// Wrappers of the standard controls that the wizard's dialogs use. Each is
// a CWnd bound to the dialog's control (by DDX_Control or Attach).
#pragma once

#include "ui/wnd.h"

#include <commctrl.h>
#include <richedit.h>

class CStatic : public CWnd {};

class CButton : public CWnd {
public:
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
};

class CEdit : public CWnd {
public:
    void SetSel(int start, int end) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
    void LimitText(int chars) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(chars)); }
};

class CComboBox : public CWnd {
public:
    int AddString(const std::string &text) {
        return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    int SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    // The text of an item (empty when there is none).
    std::string GetLBText(int index) const;
    // The first item after start whose text begins with prefix (letter case
    // ignored), wrapping round; CB_ERR when none.
    int FindString(int start, const std::string &prefix) const {
        return static_cast<int>(
            SendMessage(CB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(prefix.c_str())));
    }
    // Selects the item that FindString finds; CB_ERR when none.
    int SelectString(int start, const std::string &prefix) {
        return static_cast<int>(
            SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(prefix.c_str())));
    }
};

class CProgressCtrl : public CWnd {
public:
    void SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
    int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
};

class CListCtrl : public CWnd {
public:
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
    void SetExtendedStyle(DWORD style) { SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style)); }
    int InsertColumn(int col, const std::string &heading, int format, int width);
    int InsertItem(int index, const std::string &text);
    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    std::string GetItemText(int item, int sub) const;
    // The text into a buffer of a given size, cut to fit; its length.
    int GetItemText(int item, int sub, char *buffer, int size) const;
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const {
        return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(item), static_cast<LPARAM>(mask)));
    }
};

// The rich edit control (the window class of the rich edit module that
// the program loaded).
class CRichEditCtrl : public CWnd {
public:
    BOOL SetDefaultCharFormat(CHARFORMATA &cf) {
        return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)));
    }
    DWORD GetDefaultCharFormat(CHARFORMATA &cf) const {
        cf.cbSize = sizeof cf;
        return static_cast<DWORD>(SendMessage(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)));
    }
    BOOL SetParaFormat(PARAFORMAT2 &pf) {
        return static_cast<BOOL>(SendMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)));
    }
    BOOL SetReadOnly(BOOL readOnly = TRUE) {
        return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(readOnly)));
    }
};

// A font object that owns its GDI font.
class CFont {
public:
    CFont() = default;
    ~CFont() { DeleteObject(); }
    CFont(const CFont &) = delete;
    CFont &operator=(const CFont &) = delete;
    BOOL CreateFontIndirect(const LOGFONTA *lf);
    void DeleteObject();
    HFONT GetSafeHandle() const { return m_font; }
    operator HFONT() const { return m_font; }

private:
    HFONT m_font = nullptr;
};
