// The program as main() runs it, on the program folder it is given, for the test of an exit() that
// comes while it runs (Qt calls exit(1) when the connection to the X server breaks):
//   lost_display <program folder>
// It prints "VOICE <port>" once the Voice server listens, and calls exit(1) from inside the event
// loop when a line arrives on its standard input. A static object built before the start prints at
// exit, after every exit handler registered later has run: "ENDED" when neither the decoder nor a
// peer server was running any more by then, else "RUNNING".

#include "App_ShutdownSignals.h"
#include "Base_Interface.h"
#include "Core.h"
#include "Data_Interface.h"
#include "GUI_Application.h"
#include "MAIN.h"
#include "TempProgramFolder.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
struct TEndReport {
    ~TEndReport() {
        const bool decoder = Core && Core->DecoderManager();
        const bool peers = Core && Core->DataInterface() && Core->DataInterface()->Voice();
        std::printf(decoder || peers ? "RUNNING\n" : "ENDED\n");
        std::fflush(stdout);
    }
};
} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: lost_display <program folder>\n");
        return 2;
    }
    TApp_ShutdownSignals::CatchEarly();
    TGUI_Application app(argc, argv);
    const std::unique_ptr<TTempProgramFolder> folder = TTempProgramFolder::Adopt(QString::fromLocal8Bit(argv[1]));
    static TEndReport report;
    TMainDlg mainWindow;
    mainWindow.FormCreate();
    mainWindow.show();

    QTimer listening;
    QObject::connect(&listening, &QTimer::timeout, [&] {
        const TData_Interface* peers = Core ? Core->DataInterface() : nullptr;
        if (!peers || !peers->Voice() || !peers->Voice()->IsListening())
            return;
        listening.stop();
        std::printf("VOICE %u\n", unsigned(peers->Voice()->ListeningPort()));
        std::fflush(stdout);
    });
    listening.start(20);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [] { std::exit(1); });
    return QApplication::exec();
}
