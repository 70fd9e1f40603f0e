// Program entry: the application object, the main window, the message loop.
#include "MAIN.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quendra");
    TMainDlg mainWindow;
    mainWindow.show();
    return QApplication::exec();
}
