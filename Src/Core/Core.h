#pragma once
// The one owner of the program's core services, reached through the global Core.
// Threads: created, initialised and finalised on the window thread; decoder and server threads
// only read services through the getters (the services say what is safe to call from them).
//
// Every service is held here as an owning pointer with a getter named after it and a setter
// that lets a test install a service of its own into a core that was never initialised.
// The constructor only sets the global; Initialize() creates the services in their fixed order.

#include <memory>

class TGUI_SplashScreenDlg;

class TCore {
public:
    explicit TCore(TGUI_SplashScreenDlg* splash = nullptr);
    ~TCore();
    TCore(const TCore&) = delete;
    TCore& operator=(const TCore&) = delete;

    bool Initialize();
    void Finalize();
    bool Started() const { return FStarted; }

    // Services (one getter and one setter each; added as the services are built):

private:
    bool FStarted = false;
    TGUI_SplashScreenDlg* FSplash = nullptr; // not owned
};

// The global instance; set by the constructor, cleared by the destructor.
extern TCore* Core;
