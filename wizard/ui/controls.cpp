#include "ui/controls.h"

#include <vector>

std::string CComboBox::GetLBText(int index) const {
    LRESULT n = SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
    if (n == CB_ERR || n < 0) return std::string();
    std::vector<char> buf(static_cast<size_t>(n) + 1, '\0');
    SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf.data()));
    return std::string(buf.data());
}

int CListCtrl::InsertColumn(int col, const std::string &heading, int format, int width) {
    LVCOLUMNA c;
    ZeroMemory(&c, sizeof c);
    c.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    c.fmt = format;
    c.cx = width;
    c.pszText = const_cast<char *>(heading.c_str());
    c.iSubItem = col;
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&c)));
}

int CListCtrl::InsertItem(int index, const std::string &text) {
    LVITEMA it;
    ZeroMemory(&it, sizeof it);
    it.mask = LVIF_TEXT;
    it.iItem = index;
    it.pszText = const_cast<char *>(text.c_str());
    return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it)));
}

std::string CListCtrl::GetItemText(int item, int sub) const {
    std::vector<char> buf(1024, '\0');
    GetItemText(item, sub, buf.data(), static_cast<int>(buf.size()));
    return std::string(buf.data());
}

int CListCtrl::GetItemText(int item, int sub, char *buffer, int size) const {
    if (!buffer || size <= 0) return 0;
    LVITEMA it;
    ZeroMemory(&it, sizeof it);
    it.iSubItem = sub;
    it.pszText = buffer;
    it.cchTextMax = size;
    int n = static_cast<int>(SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)));
    buffer[size - 1] = '\0';
    return n;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    LVITEMA it;
    ZeroMemory(&it, sizeof it);
    it.stateMask = mask;
    it.state = state;
    return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)));
}

BOOL CFont::CreateFontIndirect(const LOGFONTA *lf) {
    DeleteObject();
    m_font = ::CreateFontIndirectA(lf);
    return m_font != nullptr;
}

void CFont::DeleteObject() {
    if (m_font) ::DeleteObject(m_font);
    m_font = nullptr;
}
