// Modal dialogs from dialog templates of the program's resources, with a
// message map and dialog data exchange.
#pragma once

#include "ui/wnd.h"

class CDialog;

// Dialog data exchange: moves values between a dialog's controls and its
// members, towards the members when saving (UpdateData (TRUE)), towards the
// controls otherwise.
class CDataExchange {
public:
    CDataExchange(CDialog *dlg, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlg) {}
    BOOL m_bSaveAndValidate;
    CDialog *m_pDlgWnd;
    HWND PrepareCtrl(int id) const;
};

// Text of a control.
void DDX_Text(CDataExchange *dx, int id, std::string &value);
// Check box state: 1 checked, 0 otherwise.
void DDX_Check(CDataExchange *dx, int id, BOOL &value);
// Selection index of a combo box (-1 none).
void DDX_CBIndex(CDataExchange *dx, int id, int &index);
// Binds a control object to the dialog's control once, routing the
// control's messages through the object's message map.
void DDX_Control(CDataExchange *dx, int id, CWnd &control);

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd *parent = nullptr);
    ~CDialog() override;

    // Creates the dialog from its template, runs it until it ends and
    // returns its result (IDOK, IDCANCEL, ...; -1 when it could not be
    // created or the program's message loop was asked to quit).
    virtual INT_PTR DoModal();
    // Ends a modal run with a result.
    void EndDialog(int result);
    // Data exchange with the controls.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    // Moves the focus to the next control in the tab order.
    void NextDlgCtrl() const;

    UINT GetTemplateId() const { return m_templateId; }
    bool IsEnded() const { return m_ended; }

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

protected:
    virtual void DoDataExchange(CDataExchange *dx);
    bool OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT *result) override;
    // For a dialog the default handling is the system's dialog procedure:
    // a handler that calls Default () lets it run after the handler.
    LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l) override;

    UINT m_templateId;
    CWnd *m_pParentWnd;
    int m_nModalResult = -1;

private:
    void RunModalLoop();
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
    bool m_ended = false;
    bool m_wantDefault = false;
};
