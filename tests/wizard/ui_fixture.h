// Shared set-up of the wizard's dialog tests: a private registry and
// remote-access state, the libraries chosen per test, and a script that
// answers each modal dialog when it first goes idle.
#pragma once

#include "actions.h"
#include "lang_mng.h"
#include "resource.h"
#include "rich_edit2.h"
#include "ui/dialog.h"
#include "wizard_app.h"
#include "wizard_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace wiztest {

// What the script saw and did.
struct UiRecord {
    std::vector<UINT> shown;           // template ids, in order
    std::vector<WizardAction> actions;  // dialogs of actions that were opened
    bool selectVisibleDuringAction = true;
    bool mainWindowWasSelect = false;
    std::vector<std::string> boxes;  // message boxes, answered with OK
};

extern UiRecord g_ui;
// Called for each dialog when it first goes idle; the default answers
// with g_promptAnswer and g_selectAnswer.
extern std::function<void(CDialog *)> g_onDialog;
extern int g_promptAnswer;
extern int g_selectAnswer;
extern int g_selectIndex;

// Clicks a button of a dialog by the message that the button sends.
void Click(CDialog *dlg, int id);

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Answers an action's dialog as the program will: records it; the
    // dialog was the main window and its closing ended the message loop.
    static void RecordAction(WizardAction action);

    LoaderSetup m_loader;
    RegistrySandbox m_registry;
    FakeRasSandbox m_ras;
};

// Whether the program's message loop has been asked to end.
bool QuitPending();

}  // namespace wiztest
