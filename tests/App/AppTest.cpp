#include "App.h"

#include "Core.h"
#include "Core_LogManager.h"
#include "Core_Logfile.h"
#include "TempProgramFolder.h"

#include <QFile>
#include <QListWidget>
#include <gtest/gtest.h>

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
