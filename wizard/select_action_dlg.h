// Select Action: the list of the four things the wizard can do. OK opens
// the chosen action's dialog as the application's main window.
#pragma once

#include "ui/controls.h"
#include "ui/dialog.h"

class CLangMng;

class CSelectActionDlg : public CDialog {
public:
    explicit CSelectActionDlg(CWnd *parent = nullptr);

    int m_nSelAction = 0;
    CFont m_font;
    HICON m_hIcon;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange *dx) override;
};
