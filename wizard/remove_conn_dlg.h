// The Remove Connections dialog: lists, with a check box each, the entries
// of the installed-connection list that still exist in the phone book
// (forgetting the recorded names whose entries have vanished); Remove
// deletes every ticked entry from the default phone book together with its
// desktop shortcut.
#pragma once

#include "ui/controls.h"
#include "ui/dialog.h"

// The check-box state images of the list's items.
const UINT kUntickedImage = 1;
const UINT kTickedImage = 2;

class CRemoveConnDlg : public CDialog {
public:
    explicit CRemoveConnDlg(CWnd *parent = nullptr);

    CListCtrl m_listConn;
    CFont m_font;
    HICON m_hIcon;

    BOOL OnInitDialog() override;
    void OnCheckAll();
    void OnClearAll();
    void OnRemove();

protected:
    void DoDataExchange(CDataExchange *dx) override;
    bool OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT *result) override;

private:
    void SetAllImages(UINT image);
};
