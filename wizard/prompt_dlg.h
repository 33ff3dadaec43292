// The instructions prompt: four numbered hints in a read-only rich text
// control, with OK and Cancel.
#pragma once

#include "rich_edit2.h"
#include "ui/dialog.h"

class CLangMng;

class CPromptDlg : public CDialog {
public:
    explicit CPromptDlg(CWnd *parent = nullptr);

    // The four hints, each but the last followed by a line feed.
    static std::string BuildPromptText(const CLangMng *lang);

    std::string m_strPrompt;
    HICON m_hIcon;
    CFont m_font;
    CRichEdit2Ctrl m_richEdit;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange *dx) override;
};
