#include "lang_mng.h"

#include "ui/controls.h"
#include "ui/module_loader.h"
#include "wizard_app.h"
#include "wizard_system.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Optional blanks and a sign, then digits; 0 without digits.
int decimalValue(const std::string &text) {
    const char *p = text.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        if (v > INT_MAX) v = INT_MAX;
    }
    return static_cast<int>(negative ? -v : v);
}
}  // namespace

CLangMng::CLangMng() {
    m_loaded = FALSE;
    m_language[0] = '\0';
    m_facetry = LoadModuleByName("Facetry.dll");
    if (!m_facetry) return;
    m_getPubPath = BindExport<GetPubPathFn>(m_facetry, "IniMng_getPubPath");
    m_getCommonSection = BindExport<GetCommonSectionFn>(m_facetry, "IniMng_getCommonSection");
    m_init = BindExport<InitFn>(m_facetry, "LangMng_init");
    m_load = BindExport<LoadFn>(m_facetry, "LangMng_load");
    m_get = BindExport<GetFn>(m_facetry, "LangMng_get");
    m_exit = BindExport<ExitFn>(m_facetry, "LangMng_exit");
    if (!m_getPubPath || !m_getCommonSection || !m_init || !m_load || !m_get || !m_exit) return;

    const char *pubPath = m_getPubPath();
    if (pubPath) {
        const char *section = m_getCommonSection();
        if (section)
            ::GetPrivateProfileStringA(section, "Language", "", m_language, sizeof m_language, pubPath);
    }
    if (m_language[0] == '\0') lstrcpynA(m_language, "EngLish", sizeof m_language);

    if (m_init() >= 0 && m_load(m_language) >= 0) m_loaded = TRUE;
}

CLangMng::~CLangMng() {
    if (m_loaded && m_exit) m_exit();
    if (m_facetry) ::FreeLibrary(m_facetry);
}

std::string CLangMng::Get(const char *key) const {
    if (!m_loaded) return std::string();
    char buffer[512];
    std::memset(buffer, 0, sizeof buffer);
    m_get(key, buffer, sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';  // a library that fills the buffer whole still ends in a zero
    return std::string(buffer);
}

std::string GetLangText(const CLangMng *lang, const char *key, const char *englishDefault) {
    if (lang) {
        std::string text = lang->Get(key);
        if (!text.empty()) return text;
    }
    return englishDefault ? englishDefault : "";
}

int GetAppFontSize() { return decimalValue(GetLangText(AppLangMng(), "Sys_AppFontSize", "9")); }

LOGFONTA GetAppLogFont(HDC dc) {
    LOGFONTA lf;
    std::memset(&lf, 0, sizeof lf);
    int size = decimalValue(GetLangText(AppLangMng(), "Sys_AppFontSize", "9"));
    lf.lfHeight = -::MulDiv(size, WizardSystem_get().pixelsPerInch(dc), 72);
    lf.lfWeight = FW_NORMAL;
    std::string face = GetLangText(AppLangMng(), "Sys_AppFontName", "Arial");
    lstrcpynA(lf.lfFaceName, face.c_str(), LF_FACESIZE);
    return lf;
}

LOGFONTA CreateDialogFont(const CWnd &dlg, CFont &font) {
    HDC dc = ::GetDC(dlg.m_hWnd);
    LOGFONTA lf = GetAppLogFont(dc);
    ::ReleaseDC(dlg.m_hWnd, dc);
    font.CreateFontIndirect(&lf);
    return lf;
}

void ApplyControlTexts(const CWnd &dlg, const CLangMng *lang, const CtrlText *rows, size_t count, HFONT font) {
    for (size_t i = 0; i < count; ++i) {
        HWND ctrl = dlg.GetDlgItem(rows[i].id);
        if (!ctrl) continue;
        std::string text = GetLangText(lang, rows[i].key, rows[i].englishDefault);
        ::SetWindowTextA(ctrl, text.c_str());
        ::SendMessageA(ctrl, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
}

void ApplyControlFont(const CWnd &dlg, int id, HFONT font) {
    HWND ctrl = dlg.GetDlgItem(id);
    if (ctrl) ::SendMessageA(ctrl, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}
