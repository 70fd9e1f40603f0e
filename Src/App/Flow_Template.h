#pragma once
// Base of the administration controllers: routes the change events of every edit control of
// the window to one modification notice (OnModified), which is passed on only while the
// notify flag is set. Threads: window thread only.

#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class QWidget;

class TFlow_Template {
public:
    TFlow_Template();
    virtual ~TFlow_Template();
    TFlow_Template(const TFlow_Template&) = delete;
    TFlow_Template& operator=(const TFlow_Template&) = delete;

    virtual void Init();
    virtual void HookEvents();
    virtual void Clear();
    virtual void OnTimer() {}

    void Modified(QObject* sender);

    QWidget* Window = nullptr; // the controller's form, set by the derived class
    std::function<void(QObject*)> OnModified;
    bool State = false;
    bool Notify = false;
    QList<QObject*> Items; // for the derived classes, not owned
    QTimer* Timer() const { return FTimer.get(); }

private:
    std::unique_ptr<QTimer> FTimer;
    std::unique_ptr<QObject> FHooks; // receiver of the routed events, freed before the timer
};
