/*
 * Checks the decoder settings window of the running program: each test starts the program over a
 * decoder ini written by PrepareAmb, opens the window through its menu action, and checks what the
 * form shows and what OK, Cancel or the close box leave in the ini files, the live decoder list
 * and the posted messages. Open replaces the flow's PostMessage with a recorder that still
 * forwards every message to the main window, so the program behaves as usual while the test sees
 * each message in order.
 */
#include "Flow_RCDecoderConfig.h"

#include "App.h"
#include "App_WindowMessage.h"
#include "Core.h"
#include "Core_DecoderManager.h"
#include "Core_Parameter.h"
#include "GuiRunningProgram.h"
#include "MAIN.h"
#include "Platform_IniFile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

using TMessages = QList<std::pair<int, int>>;

// Triggers the menu action and takes the flow App now holds; the result is null when App or the
// flow is missing, which every test asserts on.
TFlow_RCDecoderConfig* Open(TGuiRunningProgram& program, TMessages* posted) {
    program.Action("actRCDecoderSettings")->trigger();
    TFlow_RCDecoderConfig* flow = App ? App->DecoderConfigFlow() : nullptr;
    // The recorder first notes type and wParam, then posts to the main window as usual, so the
    // program still handles every message.
    if (flow)
        flow->PostMessage = [posted](QEvent::Type type, int wParam) {
            posted->append({int(type), wParam});
            TApp_WindowMessage::Post(MainDlg, type, wParam);
        };
    return flow;
}

// Writes the serial settings of one decoder section before the program starts; UpdateFile puts
// them on disk so the start reads them.
void PrepareAmb(TTempProgramFolder& folder) {
    TIniFile ini(folder.File("Config/Decoder/Decoder.ini"));
    ini.WriteString("AMBrc", "ComPort", "4");
    ini.WriteInteger("AMBrc", "BaudRate", 19200);
    ini.WriteInteger("AMBrc", "Parity", 2);
    ini.WriteBool("AMBrc", "SWFlow", true);
    ini.WriteBool("AMBrc", "USB-Interface", true);
    ini.UpdateFile();
}

} // namespace

TEST(Flow_RCDecoderConfigTest, ShowsTheStoredSettingsOfTheChosenTypeAndGreysTheInterfaceForTheFirst) {
    TMessages posted; // outlives the program, whose close may still post
    TGuiRunningProgram program(PrepareAmb);
    // The number of sub-windows before opening; after a second trigger there is only one more, and
    // App still holds the same flow.
    const int windows = program.Main().MdiArea()->subWindowList().size();
    TFlow_RCDecoderConfig* flow = Open(program, &posted);
    ASSERT_NE(flow, nullptr);
    TGUI_RCDecoderDlg* f = flow->Form();
    EXPECT_EQ(f->windowTitle(), TGUI_BaseFormDlg::LanguageText(16459));
    EXPECT_TRUE(f->rbDecoderType1->isChecked()); // RobiLap runs: the second item
    EXPECT_TRUE(f->rbInterfaceType->isEnabled());
    EXPECT_EQ(f->cbComPort->currentText(), "COM 4");
    EXPECT_EQ(f->cbBaudRate->currentText(), "19200");
    EXPECT_FALSE(f->cbParityBit->isChecked());
    EXPECT_TRUE(f->cbSWFlow->isChecked());
    // Type 0 greys the interface choice and type 1 enables it again; ShownType follows the radio
    // clicked.
    f->rbDecoderType0->click();
    EXPECT_EQ(flow->ShownType(), 0);
    EXPECT_FALSE(f->rbInterfaceType->isEnabled());
    f->rbDecoderType1->click();
    EXPECT_TRUE(f->rbInterfaceType->isEnabled());

    program.Action("actRCDecoderSettings")->trigger();
    EXPECT_EQ(App->DecoderConfigFlow(), flow);
    EXPECT_EQ(program.Main().MdiArea()->subWindowList().size(), windows + 1);
}

TEST(Flow_RCDecoderConfigTest, OkStoresAndAppliesWhatItShows) {
    TMessages posted; // outlives the program, whose close may still post
    TGuiRunningProgram program(PrepareAmb);
    TFlow_RCDecoderConfig* flow = Open(program, &posted);
    ASSERT_NE(flow, nullptr);
    TGUI_RCDecoderDlg* f = flow->Form();
    // Switches to USB and changes port, stop bits, parity and flow control before OK.
    f->rbInterfaceUsb->click();
    f->cbComPort->setCurrentText("COM 6");
    f->sedtStopBits->setValue(2);
    f->cbParityBit->setChecked(true);
    f->cbHWFlow->setChecked(true);
    f->btnOk->click();
    // OK posts exactly two messages, the restart before the close, both with the same wParam.
    EXPECT_EQ(posted, (TMessages{{int(WM_DECODERS_RESTART), 11}, {int(WM_FLOW_CLOSED), 11}}));
    // The live list now has the chosen type as its first active decoder with the form's values:
    // the checked parity box gives prEven, stop bits 2 gives sbTwo, "COM 6" gives port 6.
    TDecoderList& live = Core->DecoderManager()->DecoderList();
    const TDecoder* amb = live.FindByType(1);
    EXPECT_EQ(live.FirstActive(), amb);
    EXPECT_EQ(amb->InterfaceType, 1);
    EXPECT_EQ(amb->ComPort, 6);
    EXPECT_EQ(amb->StopBits, TDecoder::sbTwo);
    EXPECT_EQ(amb->Parity, TDecoder::prEven);
    EXPECT_TRUE(amb->WFlow);
    // Decoder.ini keeps the port as the number "6", not the box text, and the Active flags of the
    // two sections are swapped.
    TIniFile decoders(program.Folder().File("Config/Decoder/Decoder.ini"));
    EXPECT_EQ(decoders.ReadString("AMBrc", "ComPort", ""), "6");
    EXPECT_EQ(decoders.ReadInteger("AMBrc", "Active", 0), 1);
    EXPECT_EQ(decoders.ReadInteger("RobiLap", "Active", 1), 0);
    TIniFile parameter(program.Folder().File("Config/parameter.ini"));
    EXPECT_EQ(parameter.ReadInteger("Decoder", "InterfaceType", -1), 1);
    EXPECT_EQ(Core->Parameter()->DecoderType, 1);
    // Settle lets the posted close be handled, after which App no longer holds the flow.
    TGuiRunningProgram::Settle();
    EXPECT_EQ(App->DecoderConfigFlow(), nullptr);
}

TEST(Flow_RCDecoderConfigTest, CancelAndTheCloseBoxChangeNothing) {
    // Each closing path runs on a fresh program; the ini files are read as bytes first, so the
    // comparison covers their whole content.
    for (const bool closeBox : {false, true}) {
        TMessages posted; // outlives the program, whose close may still post
        TGuiRunningProgram program(PrepareAmb);
        const QByteArray decoders = program.File("Config/Decoder/Decoder.ini");
        const QByteArray parameter = program.File("Config/parameter.ini");
        TFlow_RCDecoderConfig* flow = Open(program, &posted);
        ASSERT_NE(flow, nullptr);
        // A type and a port are changed before closing, so unchanged files show that these changes
        // were dropped.
        flow->Form()->rbDecoderType0->click();
        flow->Form()->cbComPort->setCurrentText("COM 9");
        if (closeBox)
            qobject_cast<QMdiSubWindow*>(flow->Form()->parentWidget())->close();
        else
            flow->Form()->btnCancel->click();
        TGuiRunningProgram::Settle();
        // Only the close message is posted, no restart.
        EXPECT_EQ(posted, (TMessages{{int(WM_FLOW_CLOSED), 11}}));
        EXPECT_EQ(App->DecoderConfigFlow(), nullptr);
        EXPECT_EQ(program.File("Config/Decoder/Decoder.ini"), decoders);
        EXPECT_EQ(program.File("Config/parameter.ini"), parameter);
        // The live decoder list keeps the type it was started with.
        EXPECT_EQ(Core->DecoderManager()->DecoderList().FirstActive()->DecoderType, 4);
    }
}

// Two device paths, a short and a long one, are stored as the port in place of a number.
TEST(Flow_RCDecoderConfigTest, PortBoxShowsAWholeDevicePath) {
    const char* const paths[] = {"/dev/ttyRobiLap", "/dev/serial/by-id/usb-FTDI_FT232R_UART_A50285BI-if00"};
    for (const char* path : paths) {
        TMessages posted; // outlives the program, whose close may still post
        TGuiRunningProgram program([path](TTempProgramFolder& folder) {
            PrepareAmb(folder);
            TIniFile ini(folder.File("Config/Decoder/Decoder.ini"));
            ini.WriteString("AMBrc", "ComPort", path);
            ini.UpdateFile();
        });
        TFlow_RCDecoderConfig* flow = Open(program, &posted);
        ASSERT_NE(flow, nullptr);
        QComboBox* box = flow->Form()->cbComPort;
        // Settle lets the window lay out before its line edit is measured.
        TGuiRunningProgram::Settle();
        ASSERT_EQ(box->currentText(), path);
        QLineEdit* edit = box->lineEdit();
        // The edit must be at least the path's text width plus 4 pixels, so the whole path fits.
        EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(path) + 4) << path;
    }
}
