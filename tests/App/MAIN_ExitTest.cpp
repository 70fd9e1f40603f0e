// The program ended by exit() while it runs, in a child process (tests/Support/LostDisplay).
#include "DecoderList.h"
#include "PeerClient.h"
#include "Platform_IniFile.h"
#include "RobiLapSimulator.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

// Qt ends the process with exit(1) when the connection to the display breaks, with the decoder
// and the peer servers running. The program ends first, as after a logout, before exit destroys
// the static objects their threads use: the threads have stopped, the peer got its close frame,
// the settings are saved, and no sanitizer has anything to say.
TEST(MAIN_ExitTest, ExitWhileTheProgramRunsEndsItsThreadsBeforeTheStaticObjectsGo) {
    TTempProgramFolder folder;
    TRobiLapSimulator sim;
    QFile::remove(TDecoderList::FilePath());
    WriteFile(TDecoderList::FilePath(),
              QStringLiteral("[RobiLap]\r\nActive=1\r\nDecoderType=2\r\nInterfaceType=0\r\nComPort=%1\r\n")
                  .arg(sim.PortPath())
                  .toLatin1());
    {
        TIniFile ini(folder.File("Config/parameter.ini"));
        ini.WriteBool("Voice Interface", "Activated", true);
        ini.WriteInteger("Voice Interface", "ListenerPort", 0);
        ini.WriteString("Voice Interface", "ListenerAddress", "127.0.0.1");
        ini.UpdateFile();
    }
    const QString config = folder.File("Config/config.ini");
    QFile::remove(config);

    QProcess child;
    child.start(QStringLiteral(QUENDRA_LOST_DISPLAY), {folder.Path()});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    quint16 port = 0;
    // The decoder talks to its device and the Voice server listens.
    ASSERT_TRUE(WaitUntil(
        [&] {
            out += child.readAllStandardOutput();
            const int at = out.indexOf("VOICE ");
            if (at >= 0 && out.indexOf('\n', at) > at)
                port = quint16(out.mid(at + 6, out.indexOf('\n', at) - at - 6).toUInt());
            return port != 0 && sim.ResetRequests >= 1;
        },
        70000)) // a whole program's start, which a busy machine can stretch past half a minute
        << out.toStdString() << child.readAllStandardError().toStdString();
    TPeerClient voice;
    ASSERT_TRUE(voice.ConnectAndLogin(port, 100));

    child.write("exit\n");
    ASSERT_TRUE(WaitUntil([&] { return child.state() == QProcess::NotRunning; }, 30000));
    out += child.readAllStandardOutput();
    const QByteArray err = child.readAllStandardError();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 1);
    EXPECT_TRUE(out.contains("ENDED")) << out.toStdString();
    for (const char* report : {"runtime error", "Sanitizer"})
        EXPECT_FALSE(err.contains(report)) << err.toStdString();
    const auto close = voice.WaitFrame(5);
    ASSERT_TRUE(close.has_value());
    EXPECT_EQ(close->Payload, QByteArray("\x01\x00", 2));
    EXPECT_TRUE(QFile::exists(config));
}
