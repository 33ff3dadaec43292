// The language and font layer: texts by language key from the language
// library Facetry (bound by name), with the English default of every key
// written at the place of use, and the application font whose face and
// size are themselves language texts.
#pragma once

#include <windows.h>

#include <string>

class CWnd;
class CFont;

class CLangMng {
public:
    // Loads "Facetry.dll", binds its six entries, reads the language name
    // from its public ini (default "EngLish") and loads the language. Never
    // fails as a whole: without it every text is its English default.
    CLangMng();
    virtual ~CLangMng();
    CLangMng(const CLangMng &) = delete;
    CLangMng &operator=(const CLangMng &) = delete;

    // The language's text of a key; empty without a loaded language.
    std::string Get(const char *key) const;

    bool IsLoaded() const { return m_loaded != FALSE; }
    const char *LanguageName() const { return m_language; }

private:
    using GetPubPathFn = const char *(*)();
    using GetCommonSectionFn = const char *(*)();
    using InitFn = int (*)();
    using LoadFn = int (*)(const char *language);
    using GetFn = int (*)(const char *key, char *buffer, int size);
    using ExitFn = void (*)();

    HMODULE m_facetry = nullptr;
    char m_language[256];
    GetPubPathFn m_getPubPath = nullptr;
    GetCommonSectionFn m_getCommonSection = nullptr;
    InitFn m_init = nullptr;
    LoadFn m_load = nullptr;
    GetFn m_get = nullptr;
    ExitFn m_exit = nullptr;
    BOOL m_loaded = FALSE;
};

// The manager's text for a key when there is a manager and the text is
// not empty; the English default otherwise.
std::string GetLangText(const CLangMng *lang, const char *key, const char *englishDefault);

// The application font size in points: Sys_AppFontSize (default "9") as a
// decimal integer, 0 without digits.
int GetAppFontSize();
// The application font for a device: the size converted with the device's
// vertical pixels per inch, normal weight, face Sys_AppFontName (default
// "Arial", at most 31 characters); every other field zero.
LOGFONTA GetAppLogFont(HDC dc);

// One row of a dialog's control table.
struct CtrlText {
    int id;
    const char *key;
    const char *englishDefault;
};

// The dialog procedure for texts and fonts: creates the dialog's font from
// the application font for the dialog's screen and returns its
// description ...
LOGFONTA CreateDialogFont(const CWnd &dlg, CFont &font);
// ... sets each table row's text and the font (redrawn at once) ...
void ApplyControlTexts(const CWnd &dlg, const CLangMng *lang, const CtrlText *rows, size_t count, HFONT font);
// ... and puts the font on a control without a text.
void ApplyControlFont(const CWnd &dlg, int id, HFONT font);
