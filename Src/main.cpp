// Program entry: the application object, the main window, the message loop.
#include "MAIN.h"
#include "App.h"

#include <QApplication>
#include <exception>

namespace {
// Exceptions that no handler caught end in the application object's log line.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            if (App)
                App->ApplicationException(receiver, QString::fromLocal8Bit(e.what()));
        } catch (...) {
            if (App)
                App->ApplicationException(receiver, "unknown exception");
        }
        return false;
    }
};
} // namespace

int main(int argc, char* argv[]) {
    TApplication app(argc, argv);
    QApplication::setApplicationName("Quendra");
    TMainDlg mainWindow;
    mainWindow.FormCreate();
    mainWindow.show();
    return QApplication::exec();
}
