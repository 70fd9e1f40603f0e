#pragma once
// The start-up splash: a picture, a 20-position bar and the current stage's text.
// Threads: window thread.

#include "Core_StartupProgress.h"

#include <QWidget>

class QLabel;
class QProgressBar;

class TGUI_SplashScreenDlg : public QWidget, public TCore_StartupProgress {
    Q_OBJECT
public:
    // pauseMs: how long each step holds the window thread (140 in the program).
    explicit TGUI_SplashScreenDlg(QWidget* owner = nullptr, int pauseMs = 140);

    void Start();
    void SetActionText(const QString& text) override;
    void Step() override;
    void Pause(int ms) override;
    void Finish();

    int Position() const;
    int Maximum() const;
    QString ActionText() const;
    int PauseMs() const { return FPauseMs; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* FPicture = nullptr;
    QProgressBar* pbStartup = nullptr;
    QLabel* lActionText = nullptr;
    bool FMayClose = false;
    int FPauseMs = 140;
};
