// The window messages between the connection-creation worker (and the
// modules it calls) and the application's main window. Both parameters are
// 0 in each.
#pragma once

#include <windows.h>

#include "ui/app.h"
#include "ui/wnd.h"

// Posted: the job is finished; its result text and icon are in the job.
#ifndef WM_CREATE_DONE
#define WM_CREATE_DONE (WM_USER + 0)
#endif
// Posted: one progress step.
#ifndef WM_CREATE_STEP
#define WM_CREATE_STEP (WM_USER + 1)
#endif
// Sent, the sender waits for the handler: the creation needs a restart of
// the computer.
#ifndef WM_NEED_RESTART
#define WM_NEED_RESTART (WM_USER + 2)
#endif

// The application's main window at this moment, or null.
inline HWND AppMainWindowHandle() {
    CWinApp *app = AfxGetApp();
    return app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
}
