#pragma once
// Peer servers on loopback for one test: a fresh program folder, a bare core with parameters
// (every server off until Enable), the access manager, English texts, a notification queue that
// is not shown, a user configuration, and the blackboard. Enabled servers listen on 127.0.0.1
// on ports the system picks, so tests running at the same time never meet. Virtual time: the
// servers' keep-alive and time-out run on the fixture's fake clock.

#include "Core_Parameter.h"
#include "Platform_FakeClock.h"
#include "TempProgramFolder.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>

class TApp_Config;
class TBase_Interface;
class TCore;
class TCore_SystemMessage;
class TData_Interface;

class TPeerServerFixture {
public:
    // core = nullptr: a core, a program folder and a fake clock of its own; otherwise the given
    // bare core (e.g. a race fixture's, whose clock then runs the servers) gets what they need.
    explicit TPeerServerFixture(TCore* core = nullptr);
    ~TPeerServerFixture();

    // Switches a server on, on 127.0.0.1 with an ephemeral port.
    void Enable(TCore_Parameter::TInterfaceKind kind, int maxConnections = 1);
    // Starts the servers and waits until every enabled one listens.
    void Start();
    TBase_Interface* Server(TCore_Parameter::TInterfaceKind kind) const;
    quint16 Port(TCore_Parameter::TInterfaceKind kind) const;

    TCore& CoreObject() const { return *FCore; }
    TCore_Parameter& Parameter() const;
    TData_Interface& Blackboard() const;
    TCore_SystemMessage& Messages() const;
    TApp_Config& Config() const { return *FConfig; }
    // The fixture's own clock (only without a given core).
    TFakeClock& Clock() { return *FClock; }
    QString FolderFile(const QString& relative) const;

    // The status panels' texts as the servers last posted them (panel 1 to 4).
    std::map<int, QString> StatusTexts;

    // Processes events until the condition holds; false after the time ran out.
    static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

private:
    std::unique_ptr<TFakeClock> FClock;
    std::unique_ptr<TClockScope> FScope;
    std::unique_ptr<TTempProgramFolder> FFolder;
    std::unique_ptr<TCore> FOwnCore;
    TCore* FCore = nullptr;
    std::unique_ptr<TApp_Config> FConfig;
};
