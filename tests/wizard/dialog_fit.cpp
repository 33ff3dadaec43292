#include "dialog_fit.h"

#include "ui/wnd.h"

namespace wiztest {

bool TextFits(HWND ctrl, const std::string &text) { return MeasureFit(ctrl, text).empty(); }

std::string MeasureFit(HWND ctrl, const std::string &text) {
    RECT client;
    GetClientRect(ctrl, &client);
    char cls[64] = {0};
    GetClassNameA(ctrl, cls, sizeof cls);
    LONG style = GetWindowLongA(ctrl, GWL_STYLE);
    bool isStatic = lstrcmpiA(cls, "Static") == 0;
    bool isGroup = lstrcmpiA(cls, "Button") == 0 && (style & BS_TYPEMASK) == BS_GROUPBOX;
    bool isTextBox = lstrcmpiA(cls, "Edit") == 0 && (style & ES_MULTILINE);

    HDC dc = GetDC(ctrl);
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(ctrl, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    RECT r = {0, 0, client.right, 0};
    bool fits;
    if (isTextBox) {
        // The edit control wraps the text itself; its lines must all show.
        LRESULT lines = SendMessageA(ctrl, EM_GETLINECOUNT, 0, 0);
        r.right = client.right;
        r.bottom = static_cast<LONG>(lines) * tm.tmHeight;
        fits = r.bottom <= client.bottom;
    } else if (isStatic) {
        DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
        fits = r.right <= client.right && r.bottom <= client.bottom;
    } else {
        DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
        // A button's frame and focus mark, a group box's line before and
        // after its caption.
        int frame = isGroup ? 2 * tm.tmAveCharWidth + 8 : 8;
        fits = r.right + frame <= client.right && tm.tmHeight <= client.bottom;
    }
    if (old) SelectObject(dc, old);
    ReleaseDC(ctrl, dc);
    if (fits) return std::string();
    return "needs " + std::to_string(r.right) + "x" + std::to_string(isStatic || isTextBox ? r.bottom : tm.tmHeight) + " in " +
           std::to_string(client.right) + "x" + std::to_string(client.bottom);
}

std::vector<std::string> CutTexts(HWND dlg, const std::vector<int> &ids) {
    std::vector<std::string> cut;
    for (int id : ids) {
        HWND c = GetDlgItem(dlg, id);
        std::string text = CWnd::WindowText(c);
        std::string why = c ? MeasureFit(c, text) : "missing";
        if (!why.empty()) cut.push_back(std::to_string(id) + ": " + text + " " + why);
    }
    return cut;
}

}  // namespace wiztest
