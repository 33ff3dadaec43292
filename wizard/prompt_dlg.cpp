#include "prompt_dlg.h"

#include "lang_mng.h"
#include "resource.h"
#include "ui/app.h"
#include "wizard_app.h"

#include <cstring>

// The record layouts that the rich edit control expects.
static_assert(sizeof(CHARFORMATA) == 60, "CHARFORMAT is 60 bytes");
static_assert(sizeof(PARAFORMAT2) == 188, "PARAFORMAT2 is 188 bytes");

namespace {
const CtrlText kPromptTexts[] = {
    {IDOK, "Dict_OK", "OK"},
    {IDCANCEL, "Dict_Cancel", "Cancel"},
};

const CtrlText kHints[] = {
    {0, "Gprs_OperatePrompt1", "Ensure GPRS access has been activated by your network provider."},
    {0, "Gprs_OperatePrompt2",
     "Ask your provider for the full APN settings including APN name, user name and password (this is not "
     "always included in the information sent directly to your phone)."},
    {0, "Gprs_OperatePrompt3", "Store this information into this GPRS wizard and create a shortcut."},
    {0, "Gprs_OperatePrompt4", "Use the shortcut to dial and connect your PC to the Internet. "},
};
}  // namespace

CPromptDlg::CPromptDlg(CWnd *parent) : CDialog(IDD_PROMPT, parent) {
    m_hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

std::string CPromptDlg::BuildPromptText(const CLangMng *lang) {
    std::string text;
    for (size_t i = 0; i < sizeof kHints / sizeof kHints[0]; ++i) {
        if (i) text += "\n";
        text += GetLangText(lang, kHints[i].key, kHints[i].englishDefault);
    }
    return text;
}

void CPromptDlg::DoDataExchange(CDataExchange *dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_PROMPT_TEXT, m_strPrompt);
    DDX_Control(dx, IDC_PROMPT_TEXT, m_richEdit);
}

BOOL CPromptDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    LOGFONTA lf = CreateDialogFont(*this, m_font);
    const CLangMng *lang = AppLangMng();
    ApplyControlTexts(*this, lang, kPromptTexts, sizeof kPromptTexts / sizeof kPromptTexts[0], m_font);

    CHARFORMATA cf;
    std::memset(&cf, 0, sizeof cf);
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_SIZE | CFM_FACE | CFM_CHARSET;
    cf.dwEffects = 0;
    cf.yHeight = GetAppFontSize() * 20;
    lstrcpynA(cf.szFaceName, lf.lfFaceName, sizeof cf.szFaceName);
    cf.bCharSet = lf.lfCharSet;
    m_richEdit.SetDefaultCharFormat(cf);

    PARAFORMAT2 pf;
    std::memset(&pf, 0, sizeof pf);
    pf.cbSize = sizeof pf;
    pf.dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT | PFM_NUMBERING | PFM_SPACEBEFORE |
                PFM_NUMBERINGSTYLE | PFM_NUMBERINGTAB | PFM_NUMBERINGSTART;
    pf.wNumbering = PFN_ARABIC;
    pf.wNumberingStyle = PFNS_PERIOD;
    pf.wNumberingStart = 1;
    pf.wNumberingTab = 240;
    pf.dxStartIndent = 120;
    pf.dxRightIndent = 120;
    pf.dxOffset = 360;
    pf.wAlignment = PFA_JUSTIFY;
    pf.dySpaceBefore = 120;
    m_richEdit.SetParaFormat(pf);

    m_richEdit.SetReadOnly(TRUE);

    m_strPrompt = BuildPromptText(lang);
    UpdateData(FALSE);
    return TRUE;
}
