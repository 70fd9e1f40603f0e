/*
 * Starts the whole program in-process on a temporary folder for window tests. The constructor runs
 * the prepare step, creates and shows the main window with short start-up waits, collects errors
 * in Errors and lets events settle. Settle and WaitUntil pump the event loop. The destructor
 * closes the window quietly, settles again, and only then destroys it.
 */
#include "GuiRunningProgram.h"

#include "Core.h"
#include "GUI_RaceDlg.h"
#include "MAIN.h"
#include "Platform_Clock.h"
#include "Platform_IniFile.h"
#include "TestFiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

TGuiRunningProgram::TGuiRunningProgram(const std::function<void(TTempProgramFolder&)>& prepare, TAutoStart autoStart) {
    if (prepare)
        prepare(FFolder);
    TMainDlg::TOptions options;
    options.SplashPauseMs = 0;
    options.InstanceWaitMs = 200;
    // Errors are collected instead of shown, so a test can check them without a dialog blocking
    // it.
    options.ShowError = [this](const QString& text) { Errors << text; };
    FMain = std::make_unique<TMainDlg>(options);
    FMain->FormCreate();
    FMain->show();
    // Showing the main window opened the race window; no event has run since.
    if (autoStart == TAutoStart::Stopped)
        for (TGUI_RaceDlg* race : FMain->findChildren<TGUI_RaceDlg*>())
            race->AutoStartTimer->Stop();
    Settle();
}

TGuiRunningProgram::~TGuiRunningProgram() {
    // A slow test may outlive the race window's one-second auto-start.
    Close();
    // Settling after Close lets the close and its posted events run while the window object still
    // exists.
    Settle();
    FMain.reset();
}

void TGuiRunningProgram::Close() {
    if (Core)
        Core->SetQuietShutdown(true);
    FMain->close();
}

QAction* TGuiRunningProgram::Action(const char* name) const {
    return FMain->Action(name);
}

void TGuiRunningProgram::NoRaceWindowAtStart(TTempProgramFolder& folder) {
    TIniFile ini(folder.File("Config/Race/RaceConfig.ini"));
    ini.WriteBool("Race", "AutoStart", false);
    ini.UpdateFile();
}

void TGuiRunningProgram::UseProgramFont(TTempProgramFolder& folder, int size) {
    // Size 0 keeps the shipped fonts and leaves config.ini unwritten.
    if (size == 0)
        return;
    TIniFile ini(folder.File("Config/config.ini"));
    ini.WriteInteger("Font", "Size", size);
    ini.WriteInteger("GridFont", "Size", size);
    // ASSERT_TRUE in a void function fails the test and returns if the file cannot be written.
    ASSERT_TRUE(ini.UpdateFile());
}

void TGuiRunningProgram::Settle(int ms) {
    QElapsedTimer watch;
    watch.start();
    // Runs events at least once, even with ms 0, and then until ms have passed.
    do
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    while (watch.elapsed() < ms);
}

bool TGuiRunningProgram::WaitUntil(const std::function<bool()>& done, int boundMs) {
    QElapsedTimer watch;
    watch.start();
    do {
        // What is done holds once the layouts that still wait have run.
        if (done()) {
            // Posted layout requests are delivered and done is asked again, so a true that held
            // only before the widgets were laid out does not count.
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (done())
                return true;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (watch.elapsed() < boundMs);
    return false;
}

QByteArray TGuiRunningProgram::File(const QString& relative) const {
    return ReadAll(FFolder.File(relative));
}
