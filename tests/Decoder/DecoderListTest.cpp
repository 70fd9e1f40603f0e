/*
 * Checks how TDecoderList loads, creates, reloads and saves decoder settings in the INI file at
 * TDecoderList::FilePath, and how each TDecoder holds them. Tests run inside a TTempProgramFolder,
 * and WriteIni replaces the file before Load. The cases pin the different defaults of a new object
 * and of a missing key, and the seven defaults written when no file exists. They also cover
 * translation between stored codes and in-memory values, USB id parsing, port text, Reload, and
 * Assign with its node callback.
 */
#include "DecoderList.h"
#include "Platform_IniFile.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
// Removing the file first makes WriteFile start fresh. Text goes out as Latin-1 with the CRLF line
// ends the cases carry.
void WriteIni(const QString& text) {
    const QString path = TDecoderList::FilePath();
    QFile::remove(path);
    WriteFile(path, text.toLatin1());
}
} // namespace

TEST(DecoderListTest, NewObjectAndMissingKeysHaveTheirOwnDefaults) {
    TTempProgramFolder folder(false);
    TDecoder fresh;
    EXPECT_EQ(fresh.DecoderType, 8);
    EXPECT_EQ(fresh.InterfaceType, 3);
    EXPECT_TRUE(fresh.WatchDog);
    WriteIni("[Mine]\r\n");
    TDecoderList list;
    list.Load();
    ASSERT_EQ(list.Count(), 1);
    TDecoder* d = list.Item(0);
    // Missing keys give DecoderType 1 and InterfaceType 0, not the 8 and 3 of a new TDecoder, and
    // the serial port falls back to /dev/ttyS0.
    EXPECT_EQ(d->DecoderType, 1);
    EXPECT_EQ(d->InterfaceType, 0);
    EXPECT_FALSE(d->WatchDog); // a missing key reads 0, unlike a new object
    EXPECT_EQ(d->Parity, TDecoder::prNone);
    EXPECT_EQ(d->SerialPortName(), "/dev/ttyS0");
    EXPECT_FALSE(d->Active());
    // Item returns nullptr past the last index.
    EXPECT_EQ(list.Item(1), nullptr);
}

TEST(DecoderListTest, MissingFileWritesTheSevenDefaultsAndActivatesRobiLapInMemory) {
    TTempProgramFolder folder(false);
    QFile::remove(TDecoderList::FilePath());
    TDecoderList list;
    list.Load();
    ASSERT_EQ(list.Count(), 7);
    const char* names[] = {"AMB20", "AMBrc", "AMBrc3", "AMBrc4", "RobiLap", "KyoshoICTag", "GiroZ"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(list.Item(i)->Name(), names[i]);
    // RobiLap, at index 4, is active only in memory: the written file stores its Active as 0.
    EXPECT_EQ(list.FirstActive(), list.Item(4));
    TIniFile ini(TDecoderList::FilePath());
    EXPECT_EQ(ini.ReadSections().size(), 7);
    EXPECT_EQ(ini.ReadInteger("RobiLap", "Active", -1), 0);
    // Stored type codes differ from loaded ones. StoredTypesAndLineCodesConvert shows that stored
    // 2 loads as 4 and stored 6 as 7.
    EXPECT_EQ(ini.ReadInteger("RobiLap", "DecoderType", -1), 2);
    EXPECT_EQ(ini.ReadInteger("GiroZ", "DecoderType", -1), 6);
    // With no key written, RobiLap's interface loads back as 0, the same value it holds in memory.
    EXPECT_FALSE(ini.ValueExists("RobiLap", "InterfaceType"));
}

TEST(DecoderListTest, DefaultsInMemoryEqualTheDefaultsReadBack) {
    TTempProgramFolder folder(false);
    QFile::remove(TDecoderList::FilePath());
    TDecoderList created;
    created.Load();
    TDecoderList loaded;
    loaded.Load();
    // The second Load reads what the first wrote, so matching types and interfaces show that
    // writing and reading translate inversely for every default.
    ASSERT_EQ(loaded.Count(), created.Count());
    for (int i = 0; i < created.Count(); ++i) {
        EXPECT_EQ(created.Item(i)->InterfaceType, loaded.Item(i)->InterfaceType) << i;
        EXPECT_EQ(created.Item(i)->DecoderType, loaded.Item(i)->DecoderType) << i;
    }
    EXPECT_EQ(created.FirstActive()->InterfaceType, 0); // the serial port, not "none"
}

TEST(DecoderListTest, ShippedFileLoadsTheSameDefaults) {
    TTempProgramFolder folder(false);
    TDecoderList list;
    list.Load();
    ASSERT_EQ(list.Count(), 7);
    EXPECT_EQ(list.FirstActive()->Name(), "RobiLap");
    // DecoderType here is the loaded, translated value, and FindByType searches by that value.
    EXPECT_EQ(list.FirstActive()->DecoderType, 4);
    EXPECT_EQ(list.FindByType(7)->Name(), "GiroZ");
}

TEST(DecoderListTest, ShippedAndDefaultDecodersOfferTheTransportsOfTheirType) {
    struct Case {
        const char* Name;
        bool Usb;
        bool TcpIp;
    };
    const Case cases[] = {
        {"AMB20", false, false},  {"AMBrc", true, false},        {"AMBrc3", false, true}, {"AMBrc4", false, true},
        {"RobiLap", true, false}, {"KyoshoICTag", false, false}, {"GiroZ", false, false},
    };
    // The flags follow each decoder's type. They are checked with the shipped file and with no
    // file, and on a second Load that reads the file left by the first.
    for (const bool shipped : {true, false}) {
        SCOPED_TRACE(shipped ? "shipped file" : "no file");
        TTempProgramFolder folder(false);
        if (!shipped)
            QFile::remove(TDecoderList::FilePath());
        for (int pass = 0; pass < 2; ++pass) { // as loaded, and as read back after the defaults were written
            TDecoderList list;
            list.Load();
            ASSERT_EQ(list.Count(), 7);
            for (int i = 0; i < 7; ++i) {
                SCOPED_TRACE(cases[i].Name);
                const TDecoder* d = list.Item(i);
                EXPECT_EQ(d->Name(), cases[i].Name);
                EXPECT_TRUE(d->ComInterface);
                EXPECT_EQ(d->UsbInterface, cases[i].Usb);
                EXPECT_EQ(d->TcpIpInterface, cases[i].TcpIp);
            }
        }
    }
}

TEST(DecoderListTest, StoredTypesAndLineCodesConvert) {
    TTempProgramFolder folder(false);
    struct Case {
        const char* Keys;
        quint8 Type;
        quint8 Parity;
        quint8 DataBits;
        quint8 StopBits;
        quint8 Interface;
    };
    // Each row maps stored keys to loaded values. Stored Parity 0 reads as even and 1 as mark, and
    // StopBits 0 as one and a half, so codes are translated, not copied. Out-of-range Parity 7,
    // DataBits 4 and StopBits 3 fall back to none, eight and one. InterfaceType 5 gives 3, and a
    // missing key gives 0.
    const Case cases[] = {
        {"DecoderType=7\r\n", 5, TDecoder::prNone, TDecoder::dbEight, TDecoder::sbOne, 0},
        {"DecoderType=9\r\nInterfaceType=5\r\n", 8, TDecoder::prNone, TDecoder::dbEight, TDecoder::sbOne, 3},
        {"DecoderType=2\r\nParity=7\r\nDataBits=4\r\nStopBits=3\r\nInterfaceType=1\r\n", 4, TDecoder::prNone,
         TDecoder::dbEight, TDecoder::sbOne, 1},
        {"DecoderType=5\r\nParity=0\r\nDataBits=7\r\nStopBits=0\r\nInterfaceType=2\r\n", 6, TDecoder::prEven,
         TDecoder::dbSeven, TDecoder::sbOneAndHalf, 2},
        {"DecoderType=6\r\nParity=1\r\nDataBits=5\r\nStopBits=2\r\n", 7, TDecoder::prMark, TDecoder::dbFive,
         TDecoder::sbTwo, 0},
        {"DecoderType=3\r\nParity=3\r\nDataBits=6\r\n", 2, TDecoder::prOdd, TDecoder::dbSix, TDecoder::sbOne, 0},
        {"DecoderType=4\r\nParity=4\r\n", 3, TDecoder::prSpace, TDecoder::dbEight, TDecoder::sbOne, 0},
    };
    for (const Case& c : cases) {
        WriteIni(QStringLiteral("[X]\r\n") + c.Keys);
        TDecoderList list;
        list.Load();
        const TDecoder* d = list.Item(0);
        EXPECT_EQ(d->DecoderType, c.Type) << c.Keys;
        EXPECT_EQ(d->Parity, c.Parity) << c.Keys;
        EXPECT_EQ(d->DataBits, c.DataBits) << c.Keys;
        EXPECT_EQ(d->StopBits, c.StopBits) << c.Keys;
        EXPECT_EQ(d->InterfaceType, c.Interface) << c.Keys;
    }
}

TEST(DecoderListTest, SaveAndLoadKeepEveryField) {
    TTempProgramFolder folder(false);
    QFile::remove(TDecoderList::FilePath());
    {
        TDecoderList list;
        // Types 0 to 8 with interfaces cycling 0 to 3 reveal which values SaveAll leaves
        // unwritten.
        for (quint8 type = 0; type <= 8; ++type) {
            auto d = std::make_unique<TDecoder>();
            d->SetName(QStringLiteral("D%1").arg(type));
            d->DecoderType = type;
            d->InterfaceType = quint8(type % 4);
            list.Add(std::move(d));
        }
        TDecoder* d = list.Item(4);
        d->SetActive(true);
        d->DecoderID = 70000; // above 16 bits
        d->SetAddress("10.0.0.9");
        d->Port = 6000;
        d->SetComDevice("/dev/ttyUSB1");
        d->BaudRate = 38400;
        d->Parity = TDecoder::prSpace;
        d->DataBits = TDecoder::dbSeven;
        d->StopBits = TDecoder::sbTwo;
        d->SWFlow = true;
        d->WFlow = true;
        d->WatchDog = true;
        d->IgnoreWrongCRC = false;
        d->ShowSystemMessage = false;
        d->LogCommunication = true;
        list.SaveAll();
    }
    TIniFile ini(TDecoderList::FilePath());
    // Type 8 and interface 3 are not written, so they reload as the missing-key values 1 and 0.
    // Type 4 is stored as code 2.
    EXPECT_FALSE(ini.ValueExists("D8", "DecoderType"));
    EXPECT_FALSE(ini.ValueExists("D3", "InterfaceType"));
    EXPECT_EQ(ini.ReadInteger("D4", "DecoderType", -1), 2);
    EXPECT_EQ(ini.ReadString("D4", "ComPort", ""), "/dev/ttyUSB1");

    TDecoderList list;
    list.Load();
    ASSERT_EQ(list.Count(), 9);
    for (quint8 type = 0; type < 8; ++type)
        EXPECT_EQ(list.Item(type)->DecoderType, type);
    EXPECT_EQ(list.Item(8)->DecoderType, 1); // no key stored: the missing-key default
    const TDecoder* d = list.FirstActive();
    ASSERT_EQ(d, list.Item(4));
    EXPECT_EQ(d->DecoderID, 70000u);
    EXPECT_EQ(d->Address(), "10.0.0.9");
    EXPECT_EQ(d->Port, 6000);
    EXPECT_EQ(d->SerialPortName(), "/dev/ttyUSB1");
    EXPECT_EQ(d->BaudRate, 38400);
    EXPECT_EQ(d->Parity, TDecoder::prSpace);
    EXPECT_EQ(d->DataBits, TDecoder::dbSeven);
    EXPECT_EQ(d->StopBits, TDecoder::sbTwo);
    EXPECT_TRUE(d->SWFlow && d->WFlow && d->WatchDog && d->LogCommunication);
    EXPECT_FALSE(d->IgnoreWrongCRC || d->ShowSystemMessage);
    EXPECT_EQ(d->InterfaceType, 0);
}

TEST(DecoderListTest, NoActiveSectionMakesEveryRobiLapActiveAndTheFirstIsUsed) {
    TTempProgramFolder folder(false);
    WriteIni("[A]\r\nDecoderType=1\r\n[R1]\r\nDecoderType=2\r\n[R2]\r\nDecoderType=2\r\n");
    TDecoderList list;
    list.Load();
    // Without any Active key, Load activates both decoders of stored type 2 and leaves type 1
    // inactive. FirstActive returns the earlier one.
    EXPECT_FALSE(list.Item(0)->Active());
    EXPECT_TRUE(list.Item(1)->Active());
    EXPECT_TRUE(list.Item(2)->Active());
    EXPECT_EQ(list.FirstActive()->Name(), "R1");
    TIniFile ini(TDecoderList::FilePath());
    EXPECT_FALSE(ini.ValueExists("R1", "Active")); // the choice is not saved
}

TEST(DecoderListTest, ReloadRereadsKnownSectionsOnlyAndNodeShowsActiveImage) {
    TTempProgramFolder folder(false);
    WriteIni("[A]\r\nDecoderType=2\r\nBaudRate=19200\r\nActive=1\r\n[B]\r\nBaudRate=4800\r\n");
    TDecoderList list;
    list.Load();
    int image = 0;
    // AttachNode reports the current image at once, so image is already kImageActive.
    list.Item(0)->AttachNode([&](int i) { image = i; });
    EXPECT_EQ(image, TDecoder::kImageActive);
    list.Item(0)->BaudRate = 1200;
    WriteIni("[A]\r\nDecoderType=2\r\nBaudRate=19200\r\n[C]\r\n");
    // Reload rereads only sections it already holds. A takes the file's 19200 over the in-memory
    // 1200, and having lost Active it sends kImageInactive to its node. C is not added, and B, now
    // missing, reads its defaults.
    list.Reload();
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(0)->BaudRate, 19200);
    EXPECT_EQ(image, TDecoder::kImageInactive);
    EXPECT_EQ(list.Item(1)->BaudRate, 9600); // section gone: key defaults
}

TEST(DecoderListTest, UsbIdsAreReadAsHexadecimalAndSurviveASave) {
    TTempProgramFolder folder(false);
    struct Case {
        const char* Keys;
        quint16 Vendor;
        quint16 Product;
    };
    // Ids are read as hexadecimal, with or without 0x, in any case and with spaces trimmed, and
    // key names match regardless of case. More than four digits, non-hex text or a missing key
    // give 0.
    const Case cases[] = {
        {"USB-VendorID=0x0BDA\r\nUSB-ProductID=8153\r\n", 0x0BDA, 0x8153},
        {"usb-vendorid=  ffff \r\nUSB-ProductID=0X0001\r\n", 0xFFFF, 0x0001},
        {"", 0, 0},
        {"USB-VendorID=12345\r\nUSB-ProductID=xyz\r\n", 0, 0}, // too wide, not hexadecimal
    };
    for (const Case& c : cases) {
        WriteIni(QStringLiteral("[AMBrc]\r\nActive=1\r\nInterfaceType=1\r\n") + c.Keys);
        TDecoderList list;
        list.Load();
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Item(0)->UsbVendorId, c.Vendor) << c.Keys;
        EXPECT_EQ(list.Item(0)->UsbProductId, c.Product) << c.Keys;
    }
    // Ids written without 0x must survive SaveAll and a new Load, so saving writes them in a form
    // that reads back as hexadecimal.
    WriteIni("[AMBrc]\r\nActive=1\r\nUSB-VendorID=0BDA\r\nUSB-ProductID=8153\r\n");
    TDecoderList list;
    list.Load();
    list.SaveAll();
    TDecoderList again;
    again.Load();
    EXPECT_EQ(again.Item(0)->UsbVendorId, 0x0BDA);
    EXPECT_EQ(again.Item(0)->UsbProductId, 0x8153);
}

TEST(DecoderListTest, PortTextTakesNumbersAndDevicePaths) {
    struct Case {
        const char* Text;
        bool Taken;
        int ComPort;
        const char* Device;
        const char* Shown;
    };
    // "COM" plus a number, in any case and with or without a space, sets ComPort and clears the
    // device. A trimmed path sets the device and leaves ComPort at 1. Empty text or COM 0 is
    // refused and changes nothing. PortText shows the device if one is set, else "COM n".
    const Case cases[] = {
        {"COM 3", true, 3, "", "COM 3"},
        {"com7", true, 7, "", "COM 7"},
        {"/dev/pts/4", true, 1, "/dev/pts/4", "/dev/pts/4"},
        {"  /dev/ttyUSB0 ", true, 1, "/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"", false, 1, "", "COM 1"},
        {"COM 0", false, 1, "", "COM 1"},
    };
    for (const Case& c : cases) {
        TDecoder decoder;
        EXPECT_EQ(decoder.SetPortText(c.Text), c.Taken) << c.Text;
        EXPECT_EQ(decoder.ComPort, c.ComPort) << c.Text;
        EXPECT_EQ(decoder.ComDevice(), c.Device) << c.Text;
        EXPECT_EQ(decoder.PortText(), c.Shown) << c.Text;
    }
    TDecoder decoder;
    decoder.SetPortText("/dev/pts/4");
    decoder.SetPortText("COM 2"); // a number drops the path
    // Setting COM 2 after a path gives /dev/ttyS1, so the earlier device is no longer used.
    EXPECT_EQ(decoder.SerialPortName(), "/dev/ttyS1");
}

TEST(DecoderListTest, AssignCopiesTheSettingsButKeepsTheDeviceIdAndNode) {
    TDecoder source;
    source.SetName("RobiLap");
    source.SetActive(true);
    source.DecoderType = 4;
    source.InterfaceType = 1;
    source.SetPortText("/dev/pts/9");
    source.BaudRate = 38400;
    source.Parity = TDecoder::prOdd;
    source.IgnoreWrongCRC = false;
    source.DecoderID = 77;
    source.UsbVendorId = 0x0BDA;
    source.UsbProductId = 0x8153;
    TDecoder target;
    target.DecoderID = 5;
    QList<int> images;
    // AttachNode already reported an image, so the list is cleared to keep only what Assign sends.
    target.AttachNode([&](int image) { images << image; });
    images.clear();
    target.Assign(source);
    EXPECT_EQ(target.Name(), "RobiLap");
    EXPECT_TRUE(target.Active());
    EXPECT_EQ(target.DecoderType, 4);
    EXPECT_EQ(target.InterfaceType, 1);
    EXPECT_EQ(target.SerialPortName(), "/dev/pts/9");
    EXPECT_EQ(target.BaudRate, 38400);
    EXPECT_EQ(target.Parity, TDecoder::prOdd);
    EXPECT_FALSE(target.IgnoreWrongCRC);
    EXPECT_EQ(target.UsbVendorId, 0x0BDA);
    EXPECT_EQ(target.UsbProductId, 0x8153);
    // The target keeps its own DecoderID 5 and its attached node, which receives exactly one
    // kImageActive for the copied Active flag.
    EXPECT_EQ(target.DecoderID, 5u);
    EXPECT_EQ(images, QList<int>{TDecoder::kImageActive});
}
