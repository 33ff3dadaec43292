// The rich edit 2.0 set-up: after the framework's rich edit
// initialisation (the rich edit 1.0 module), "RICHED20.DLL" is loaded once
// and held until the program ends; it registers the window class
// "RichEdit20A" of the prompt's text control.
#pragma once

#include "ui/controls.h"

// Holder of the rich edit 2.0 module; frees it at program end.
class CRichEdit2State {
public:
    CRichEdit2State() = default;
    ~CRichEdit2State();
    CRichEdit2State(const CRichEdit2State &) = delete;
    CRichEdit2State &operator=(const CRichEdit2State &) = delete;
    HMODULE m_hInstRichEdit2 = nullptr;
};

extern CRichEdit2State g_richEdit2State;

// The framework's rich edit initialisation: loads "RICHED32.DLL" once.
BOOL AfxInitRichEdit();
// The framework's initialisation, then the one-time load of
// "RICHED20.DLL"; TRUE when the holder has the module.
BOOL InitRichEdit2();

// Frees both modules again, so a test can start from a clean process
// state.
void ResetRichEditForTests();

// The prompt's rich edit control.
class CRichEdit2Ctrl : public CRichEditCtrl {};
