/*
 * Tests how TCore_Parameter loads defaults, writes values back and chooses listening addresses for
 * its server interfaces. Each test writes an ini file into a temporary program folder, or leaves
 * it out, then calls LoadFromFile and checks fields, or saves and reads the stored result back
 * with TIniFile. Saving rewrites the keys it knows but leaves unknown sections alone. Two
 * interfaces count as built in and are never stored.
 */
#include "Core_Parameter.h"
#include "Platform_IniFile.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(Core_ParameterTest, MissingFileGivesServersOffOnTheirPorts) {
    TTempProgramFolder folder(false);
    TCore_Parameter p;
    // A path inside a folder that does not exist still gives every default, without error.
    p.LoadFromFile(folder.File("Config/none/parameter.ini"));
    // Each interface has its own default port and connection limit, and those checked here start
    // deactivated on the loopback address.
    const auto publisher = p.Interface(TCore_Parameter::kPublisher);
    const auto voice = p.Interface(TCore_Parameter::kVoice);
    EXPECT_FALSE(publisher.Activated);
    EXPECT_EQ(publisher.ListenerPort, 30000);
    EXPECT_EQ(publisher.MaxConnections, 10);
    EXPECT_EQ(publisher.ListenerAddress, "127.0.0.1");
    EXPECT_FALSE(voice.Activated);
    EXPECT_EQ(voice.ListenerPort, 30003);
    EXPECT_EQ(voice.MaxConnections, 1);
    EXPECT_EQ(p.Interface(TCore_Parameter::kBoard).ListenerPort, 30001);
    EXPECT_EQ(p.Interface(TCore_Parameter::kSignal).ListenerPort, 30002);
    EXPECT_EQ(p.MaxLogfileLines, 10000);
    EXPECT_TRUE(p.ArchiveLogfiles);
    EXPECT_EQ(p.Cols, 6);
    EXPECT_EQ(p.Rows, 65);
    EXPECT_EQ(p.MaxRaceTime, QTime(0, 5, 0));
    EXPECT_EQ(p.MinBreakTime, QTime(1, 0, 0));
}

TEST(Core_ParameterTest, DecoderTypeIsWrittenBackInItsStoredCode) {
    struct Case {
        const char* Stored;
        int Written;
    };
    // Stored codes 0 to 2 survive. Both 3 and -1 fall back to 0, while a value that is not a
    // number falls back to 1, so out-of-range and unparsable input end up differently.
    const Case cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 0}, {"x", 1}, {"-1", 0}};
    TTempProgramFolder folder(false);
    const QString path = folder.File("Config/parameter.ini");
    for (const Case& c : cases) {
        WriteFile(path, QByteArray("[Decoder]\r\nDecoderType=") + c.Stored + "\r\n");
        TCore_Parameter p;
        p.LoadFromFile(path);
        ASSERT_TRUE(p.Save());
        // The -99 fallback only shows if Save dropped the key.
        EXPECT_EQ(TIniFile(path).ReadInteger("Decoder", "DecoderType", -99), c.Written) << c.Stored;
    }
}

TEST(Core_ParameterTest, RoundTripKeepsValuesAndNeverStoresBuiltInsOrExhibitor) {
    TTempProgramFolder folder(false);
    const QString path = folder.File("Config/parameter.ini");
    // The file holds a key the program must not rewrite, a section it does not know, and an empty
    // section for a built-in interface.
    WriteFile(path, "[ChipDrive]\r\nExhibitor=Club A\r\n[Unknown]\r\nKeep=1\r\n[Board Interface]\r\n");
    {
        TCore_Parameter p;
        p.LoadFromFile(path);
        EXPECT_EQ(p.Exhibitor, "Club A");
        // The braced fields are, in order, Activated, ListenerPort, ListenerAddress and
        // MaxConnections, as the checks on the reloaded copy show.
        p.SetInterface(TCore_Parameter::kPublisher, {true, 31000, "0.0.0.0", 4});
        p.SetInterface(TCore_Parameter::kBoard, {true, 1, "1.2.3.4", 9}); // built in: ignored
        p.LogfileEnabled = true;
        p.MaxRaceTime = QTime(0, 7, 30);
        ASSERT_TRUE(p.Save());
    }
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("ChipDrive", "Exhibitor", ""), "Club A"); // left as it was
    EXPECT_EQ(ini.ReadString("Unknown", "Keep", ""), "1");
    // The built-in section stays empty, and the other built-in interface gets no section at all.
    EXPECT_TRUE(ini.ReadSection("Board Interface").isEmpty());
    EXPECT_FALSE(ini.SectionExists("Signal Interface"));
    // Times are stored as hh:mm:ss text.
    EXPECT_EQ(ini.ReadString("ChipCard", "MaxRaceTime", ""), "00:07:30");
    TCore_Parameter again;
    again.LoadFromFile(path);
    const auto publisher = again.Interface(TCore_Parameter::kPublisher);
    EXPECT_TRUE(publisher.Activated);
    EXPECT_EQ(publisher.ListenerPort, 31000);
    EXPECT_EQ(publisher.ListenerAddress, "0.0.0.0");
    EXPECT_EQ(publisher.MaxConnections, 4);
    EXPECT_TRUE(again.LogfileEnabled);
    EXPECT_EQ(again.MaxRaceTime, QTime(0, 7, 30));
    EXPECT_FALSE(again.Interface(TCore_Parameter::kBoard).Activated);
}

TEST(Core_ParameterTest, SaveCreatesAMissingFolder) {
    TTempProgramFolder folder(false);
    const QString path = folder.File("Config/New/Deeper/parameter.ini");
    TCore_Parameter p;
    // Intermediate folders are created, so saving the defaults into a new tree succeeds.
    EXPECT_TRUE(p.SaveToFile(path));
    EXPECT_TRUE(QFile::exists(path));
}

TEST(Core_ParameterTest, ListeningAddressKeepsLoopbackAndOwnAddresses) {
    struct Case {
        const char* Configured;
        QStringList Own;
        const char* Expected;
    };
    // Loopback and the wildcard address are kept as configured, and so is an address that is one
    // of the machine's own. Anything else, including empty, is replaced by the first own address,
    // or by loopback when the machine reports none.
    const Case cases[] = {
        {"127.0.0.1", {"192.168.1.5"}, "127.0.0.1"},
        {"0.0.0.0", {"192.168.1.5"}, "0.0.0.0"},
        {"192.168.1.7", {"192.168.1.5", "192.168.1.7"}, "192.168.1.7"},
        {"10.0.0.1", {"192.168.1.5", "192.168.1.7"}, "192.168.1.5"},
        {"", {"192.168.1.5"}, "192.168.1.5"},
        {"", {}, "127.0.0.1"},
        {"10.0.0.1", {}, "127.0.0.1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TCore_Parameter::ChooseAddress(c.Configured, c.Own), c.Expected) << c.Configured;
}
