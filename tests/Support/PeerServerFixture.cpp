/*
 * Sets up a core for peer-server tests. Without a given core it builds its own fake clock (made
 * current through the scope), a temporary program folder and a core; with one, it only fills in
 * what that core lacks. All four server kinds start switched off. Enable switches one on for
 * loopback with port 0, and Start launches the blackboard's interfaces and then polls until each
 * enabled server listens. Status texts the blackboard posts are collected in StatusTexts by panel,
 * and the destructor stops the interfaces and detaches the configuration this fixture owns.
 */
#include "PeerServerFixture.h"

#include "App_Config.h"
#include "Base_Interface.h"
#include "Core.h"
#include "Core_Language.h"
#include "Core_SecurityManager.h"
#include "Core_SystemMessage.h"
#include "Data_Interface.h"
#include "Platform_ProgramFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

TPeerServerFixture::TPeerServerFixture(TCore* core) {
    if (!core) {
        // Declaration order fixes teardown: the owned core is destroyed first, then the folder,
        // then the scope, then the clock the scope refers to.
        FClock = std::make_unique<TFakeClock>();
        FScope = std::make_unique<TClockScope>(*FClock);
        FClock->Advance(1000);
        FFolder = std::make_unique<TTempProgramFolder>(false);
        FOwnCore = std::make_unique<TCore>();
        core = FOwnCore.get();
    }
    FCore = core;
    // Each service is created only when the core lacks it, so a core handed in by another fixture
    // keeps its own parameter, security manager, language, system message and blackboard.
    if (!FCore->Parameter())
        FCore->SetParameter(std::make_unique<TCore_Parameter>());
    // All four kinds are deactivated whatever the parameter held before, so only the servers a
    // test passes to Enable will start.
    for (auto kind :
         {TCore_Parameter::kPublisher, TCore_Parameter::kVoice, TCore_Parameter::kBoard, TCore_Parameter::kSignal}) {
        TCore_Parameter::TInterface off = FCore->Parameter()->Interface(kind);
        off.Activated = false;
        FCore->Parameter()->SetInterface(kind, off);
    }
    if (!FCore->SecurityManager())
        FCore->SetSecurityManager(std::make_unique<TCore_SecurityManager>());
    if (!FCore->Language()) {
        auto language = std::make_unique<TCore_Language>();
        language->LoadBuiltIn(2);
        FCore->SetLanguage(std::move(language));
    }
    if (!FCore->SystemMessage())
        FCore->SetSystemMessage(std::make_unique<TCore_SystemMessage>());
    if (!FCore->DataInterface())
        FCore->SetDataInterface(std::make_unique<TData_Interface>());
    // Each post overwrites the panel's entry, so only the last text per panel is kept. The handler
    // captures this and replaces any handler an existing blackboard had.
    FCore->DataInterface()->OnStatusText = [this](int panel, const QString& text) { StatusTexts[panel] = text; };
    // The configuration is owned here and the core gets only a pointer, which the destructor
    // clears before this object is destroyed.
    FConfig = std::make_unique<TApp_Config>(FCore->Language());
    FCore->SetAppConfig(FConfig.get());
}

TPeerServerFixture::~TPeerServerFixture() {
    if (FCore->DataInterface())
        FCore->DataInterface()->StopInterfaces();
    FCore->SetAppConfig(nullptr);
}

// Port 0 lets the system choose a free port, so read the actual port with Port after Start. Fields
// of the interface entry not set here keep their previous values.
void TPeerServerFixture::Enable(TCore_Parameter::TInterfaceKind kind, int maxConnections) {
    TCore_Parameter::TInterface on = Parameter().Interface(kind);
    on.Activated = true;
    on.ListenerAddress = "127.0.0.1";
    on.ListenerPort = 0;
    on.MaxConnections = maxConnections;
    Parameter().SetInterface(kind, on);
}

// WaitFor's false result is ignored, so Start returns after about 5000 ms even if a server never
// listens.
void TPeerServerFixture::Start() {
    Blackboard().StartInterfaces();
    for (auto kind :
         {TCore_Parameter::kPublisher, TCore_Parameter::kVoice, TCore_Parameter::kBoard, TCore_Parameter::kSignal})
        if (Parameter().Interface(kind).Activated)
            WaitFor([this, kind] { return Server(kind)->IsListening(); });
}

// A kind outside the four cases yields nullptr.
TBase_Interface* TPeerServerFixture::Server(TCore_Parameter::TInterfaceKind kind) const {
    switch (kind) {
    case TCore_Parameter::kPublisher:
        return Blackboard().Publisher();
    case TCore_Parameter::kVoice:
        return Blackboard().Voice();
    case TCore_Parameter::kBoard:
        return Blackboard().Board();
    case TCore_Parameter::kSignal:
        return Blackboard().Signal();
    }
    return nullptr;
}

// Returns 0 when there is no server of that kind.
quint16 TPeerServerFixture::Port(TCore_Parameter::TInterfaceKind kind) const {
    return Server(kind) ? Server(kind)->ListeningPort() : 0;
}

TCore_Parameter& TPeerServerFixture::Parameter() const {
    return *FCore->Parameter();
}
TData_Interface& TPeerServerFixture::Blackboard() const {
    return *FCore->DataInterface();
}
TCore_SystemMessage& TPeerServerFixture::Messages() const {
    return *FCore->SystemMessage();
}
QString TPeerServerFixture::FolderFile(const QString& relative) const {
    return TProgramFolder::File(relative);
}

// The condition is checked before the deadline, so a condition that already holds returns true
// even with a timeout of 0. Each round runs events for up to 10 ms and sleeps 5 ms, so the
// deadline may be passed by about one round.
bool TPeerServerFixture::WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}
