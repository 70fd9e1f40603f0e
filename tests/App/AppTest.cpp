#include "App.h"
#include "GUI_Application.h"
#include "MessageCatcher.h"

#include "Core.h"
#include "Core_LogManager.h"
#include "Core_Logfile.h"
#include "TempProgramFolder.h"

#include <QFile>
#include <QListWidget>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(AppTest, UncaughtExceptionIsLoggedWithTheSendersClass) {
    TTempProgramFolder folder(false);
    TCore core;
    core.SetLogManager(std::make_unique<TCore_LogManager>());
    TApp app(nullptr, nullptr);
    EXPECT_EQ(App, &app);
    QListWidget sender;
    app.ApplicationException(&sender, "List index out of bounds", 0x4a3f10);
    app.ApplicationException(nullptr, "no sender");
    QFile log(folder.File("Logfile/LogFile.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(" [I] Global Exception Handler: List index out of bounds (by class QListWidget at "
                                  "address 0x004A3F10)\r"))
        << lines[0].constData();
    EXPECT_TRUE(lines[1].endsWith(" [I] Global Exception Handler: no sender (by class  at address 0x00000000)\r"));
}

TEST(AppTest, FailedStartNeverWritesTheConfiguration) {
    TTempProgramFolder folder(false);
    const QString path = folder.File("Config/config.ini");
    QFile::remove(path);
    TCore core;
    TApp app(nullptr, nullptr);
    EXPECT_TRUE(app.StartFailed()); // not started yet
    app.Stop();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(AppTest, ExceptionsOfAnyTypeAreLoggedAlsoWithoutTheApplicationObject) {
    TTempProgramFolder folder(false);
    ASSERT_EQ(App, nullptr);
    QListWidget receiver;
    struct Case {
        const char* what;
        std::function<bool()> deliver;
        const char* line;
    };
    const Case cases[] = {
        {"standard", []() -> bool { throw std::runtime_error("bad index"); },
         "Global Exception Handler: bad index (by class QListWidget at address 0x00000000)"},
        {"other type", []() -> bool { throw 42; },
         "Global Exception Handler: unknown exception (by class QListWidget at address 0x00000000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Before the core has a log (and after it is gone) the line goes to the error output.
        QStringList critical;
        {
            TMessageCatcher catcher(QtCriticalMsg);
            EXPECT_FALSE(TGUI_Application::Guarded(&receiver, c.deliver));
            critical = catcher.Messages();
        }
        EXPECT_EQ(critical, QStringList{c.line});
        {
            TCore core;
            core.SetLogManager(std::make_unique<TCore_LogManager>());
            EXPECT_FALSE(TGUI_Application::Guarded(&receiver, c.deliver));
        }
        QFile log(folder.File("Logfile/LogFile.txt"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(log.readAll().contains(QByteArray(" [I] ") + c.line)) << c.line;
    }
    EXPECT_TRUE(TGUI_Application::Guarded(&receiver, [] { return true; }));
}
