#include "rich_edit2.h"

#include "ui/module_loader.h"

namespace {
struct RichEdit1State {
    ~RichEdit1State() {
        if (module) ::FreeLibrary(module);
    }
    HMODULE module = nullptr;
};
RichEdit1State g_richEdit1;
}  // namespace

CRichEdit2State g_richEdit2State;

CRichEdit2State::~CRichEdit2State() {
    if (m_hInstRichEdit2) ::FreeLibrary(m_hInstRichEdit2);
}

BOOL AfxInitRichEdit() {
    if (!g_richEdit1.module) g_richEdit1.module = LoadModuleByName("RICHED32.DLL");
    return g_richEdit1.module != nullptr;
}

BOOL InitRichEdit2() {
    if (!AfxInitRichEdit()) return FALSE;
    if (!g_richEdit2State.m_hInstRichEdit2) g_richEdit2State.m_hInstRichEdit2 = LoadModuleByName("RICHED20.DLL");
    return g_richEdit2State.m_hInstRichEdit2 != nullptr;
}

void ResetRichEditForTests() {
    if (g_richEdit2State.m_hInstRichEdit2) ::FreeLibrary(g_richEdit2State.m_hInstRichEdit2);
    g_richEdit2State.m_hInstRichEdit2 = nullptr;
    if (g_richEdit1.module) ::FreeLibrary(g_richEdit1.module);
    g_richEdit1.module = nullptr;
}
