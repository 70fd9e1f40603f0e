// Program entry: the application object, the main window, the message loop.
#include "App_ShutdownSignals.h"
#include "MAIN.h"
#include "GUI_Application.h"

int main(int argc, char* argv[]) {
    // Before any thread or window: a TERM during the start ends it through the program's own shutdown.
    TApp_ShutdownSignals::CatchEarly();
    TGUI_Application app(argc, argv);
    QApplication::setApplicationName("Quendra");
    TMainDlg mainWindow;
    mainWindow.FormCreate();
    mainWindow.show();
    const int code = QApplication::exec();
    // A refused or failed start ends with a code that says so.
    return code != 0 ? code : mainWindow.ExitCode();
}
