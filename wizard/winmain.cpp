// The Airvane program: its one application object and the entry point.
#include "wizard_app.h"

CWizardApp theApp;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR cmdLine, int) { return AfxWinMain(instance, cmdLine); }
