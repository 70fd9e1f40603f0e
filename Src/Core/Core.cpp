#include "Core.h"

TCore* Core = nullptr;

TCore::TCore(TGUI_SplashScreenDlg* splash) : FSplash(splash) { Core = this; }

TCore::~TCore() {
    Finalize();
    if (Core == this)
        Core = nullptr;
}

bool TCore::Initialize() {
    FStarted = true;
    return FStarted;
}

void TCore::Finalize() {}
