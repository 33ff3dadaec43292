#include "ui_fixture.h"

namespace wiztest {

UiRecord g_ui;
std::function<void(CDialog *)> g_onDialog;
int g_promptAnswer = IDCANCEL;
int g_selectAnswer = IDCANCEL;
int g_selectIndex = 0;

namespace {
void modalHook(CDialog *dlg) {
    g_ui.shown.push_back(dlg->GetTemplateId());
    if (g_onDialog) {
        g_onDialog(dlg);
        return;
    }
    if (dlg->GetTemplateId() == IDD_PROMPT) {
        Click(dlg, g_promptAnswer);
    } else if (dlg->GetTemplateId() == IDD_SELECT_ACTION) {
        ::SendMessageA(dlg->GetDlgItem(IDC_ACTION_LIST), CB_SETCURSEL, static_cast<WPARAM>(g_selectIndex), 0);
        Click(dlg, g_selectAnswer);
    } else {
        Click(dlg, IDCANCEL);
    }
}
}  // namespace

void Click(CDialog *dlg, int id) {
    ::PostMessageA(dlg->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(dlg->GetDlgItem(id)));
}

void UiTest::RecordAction(WizardAction action) {
    g_ui.actions.push_back(action);
    CWinApp *app = AfxGetApp();
    HWND select = ::FindWindowA(nullptr, "Select Action");
    g_ui.selectVisibleDuringAction = select && ::IsWindowVisible(select);
    g_ui.mainWindowWasSelect = app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd == select;
    if (app) app->m_pMainWnd = nullptr;
    ::PostQuitMessage(0);
}

namespace {
int answerBox(HWND, const char *text, const char *, UINT) {
    g_ui.boxes.push_back(text ? text : "");
    return IDOK;
}
}  // namespace

bool QuitPending() {
    MSG msg;
    return ::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

void UiTest::SetUp() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    g_ui = UiRecord();
    g_onDialog = nullptr;
    g_promptAnswer = IDCANCEL;
    g_selectAnswer = IDCANCEL;
    g_selectIndex = 0;
    ResetRichEditForTests();
    InstallLoader(m_loader);
    wiztest::EditSystem([&](WizardSystem &s) {
        s.modalShown = modalHook;
        s.messageBox = answerBox;
        s.runAction = RecordAction;
    });
}

void UiTest::TearDown() {
    wiztest::EditSystem([&](WizardSystem &s) {
        s.modalShown = nullptr;
        s.messageBox = nullptr;
        s.runAction = nullptr;
        s.pixelsPerInch = nullptr;
    });
    RemoveLoader();
    g_onDialog = nullptr;
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

}  // namespace wiztest
