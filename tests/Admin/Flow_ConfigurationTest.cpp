/*
 * Drives the configuration dialog inside a running program. The menu entry opens the dialog as an
 * MDI sub-window, and the tests set its controls directly or through replaceable colour and font
 * dialog hooks. They then press OK or Cancel and check the settings files, the in-memory objects,
 * the posted messages, and the live decoders and servers. OpenDialog wraps the flow's PostMessage
 * so each message is recorded before it reaches the main window. Snapshot and Ini read the files
 * back from disk. The dialog's close and decoder restarts arrive as posted messages, so tests call
 * Settle, WaitUntil or WaitIdle before checking their effects.
 */
#include "Flow_Configuration.h"

#include "AmbRC_USBDecoder.h"
#include "App.h"
#include "App_Config.h"
#include "App_PrinterList.h"
#include "App_WindowMessage.h"
#include "Base_ComDecoder.h"
#include "Base_NetDecoder.h"
#include "Core.h"
#include "Core_DecoderManager.h"
#include "Core_Language.h"
#include "Core_Parameter.h"
#include "Core_RaceConfig.h"
#include "Flow_QualyRace.h"
#include "GUI_RaceDlg.h"
#include "GUI_RaceGridDelegate.h"
#include "GUI_RaceGridModel.h"
#include "GuiRunningProgram.h"
#include "GuiWholeText.h"
#include "MAIN.h"
#include "Platform_IniFile.h"
#include "RobiLapSimulator.h"
#include "TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

using TMessages = QList<std::pair<int, int>>; // event type, wParam

// The dialog opened from its menu entry; every message it posts is recorded and still delivered.
TFlow_Configuration* OpenDialog(TGuiRunningProgram& program, TMessages* posted) {
    // The dialog is reached only through the menu action. App is checked because it may be null,
    // and a null flow makes each caller's ASSERT_NE stop the test.
    program.Action("actOptions")->trigger();
    TFlow_Configuration* flow = App ? App->ConfigurationFlow() : nullptr;
    // A bare recorder would swallow the messages. The lambda forwards each one to MainDlg so the
    // close and any restart still happen. The captured list must outlive the program, because
    // closing may post more.
    if (flow && posted)
        flow->PostMessage = [posted](QEvent::Type type, int wParam) {
            posted->append({int(type), wParam});
            TApp_WindowMessage::Post(MainDlg, type, wParam);
        };
    return flow;
}

// These are the five files the dialog may write. Snapshot compares their bytes, so a Cancel that
// touches any one of them is caught.
const char* const kSettingsFiles[] = {"Config/config.ini", "Config/parameter.ini", "Config/Race/RaceConfig.ini",
                                      "Config/Decoder/Decoder.ini", "Config/Printer/Printers.ini"};

// Keys are the relative names, so two snapshots compare equal only when every listed file holds
// the same bytes.
std::map<QString, QByteArray> Snapshot(const TGuiRunningProgram& program) {
    std::map<QString, QByteArray> files;
    for (const char* name : kSettingsFiles)
        files[name] = program.File(name);
    return files;
}

QString Ini(const TGuiRunningProgram& program, const QString& file, const QString& section, const QString& key) {
    TIniFile ini(const_cast<TGuiRunningProgram&>(program).Folder().File(file));
    // The file is opened anew on each call, so the value shows what reached disk and not what is
    // held in memory. "<missing>" marks a key that was never written.
    return ini.ReadString(section, key, QStringLiteral("<missing>"));
}

} // namespace

TEST(Flow_ConfigurationTest, MenuEntryOpensOneDialogWithTheFontsPageShown) {
    TGuiRunningProgram program;
    // The window count is taken before opening. This lets the test check that the dialog adds
    // exactly one sub-window and that triggering the menu again adds none.
    const int windows = program.Main().MdiArea()->subWindowList().size();
    TFlow_Configuration* flow = OpenDialog(program, nullptr);
    ASSERT_NE(flow, nullptr);
    TGUI_ConfigurationDlg* form = flow->Form();
    // Node 1 is the node selected on opening, and the stacked widget shows the fonts page for it.
    EXPECT_EQ(form->tvOptions->currentItem(), flow->Node(1));
    EXPECT_EQ(form->pcAppConfig->currentIndex(), TGUI_ConfigurationDlg::kPageFonts);
    EXPECT_EQ(form->pnlInfo->text(), Core->Language()->GetText(16488));
    EXPECT_EQ(form->windowTitle(), Core->Language()->GetText(16384));
    int nodes = 0;
    for (QTreeWidgetItemIterator it(form->tvOptions); *it; ++it)
        ++nodes;
    EXPECT_EQ(nodes, TFlow_Configuration::kNodeCount);
    EXPECT_EQ(form->lFontNameValue->text(), App->Config()->FontName);

    // A second trigger while the dialog is open must return the same flow and leave the count at
    // windows + 1.
    program.Action("actOptions")->trigger(); // the open dialog comes to the front
    EXPECT_EQ(App->ConfigurationFlow(), flow);
    EXPECT_EQ(program.Main().MdiArea()->subWindowList().size(), windows + 1);

    struct Case {
        int Node;
        int Page;
    };
    // Each pair maps a tree node to the stacked-widget page that SelectNode must show for it. The
    // pairs are checked one at a time.
    const Case cases[] = {{0, TGUI_ConfigurationDlg::kPagePicture},  {2, TGUI_ConfigurationDlg::kPageRaceColors},
                          {3, TGUI_ConfigurationDlg::kPagePrinters}, {4, TGUI_ConfigurationDlg::kPageRace},
                          {5, TGUI_ConfigurationDlg::kPageReport},   {11, TGUI_ConfigurationDlg::kPageDecoder},
                          {14, TGUI_ConfigurationDlg::kPageVoice},   {15, TGUI_ConfigurationDlg::kPagePublisher}};
    for (const Case& c : cases) {
        flow->SelectNode(c.Node);
        EXPECT_EQ(form->pcAppConfig->currentIndex(), c.Page) << c.Node;
    }
    // After the last case, node 15, the info label holds text 16535 instead of the opening text.
    // This shows the label follows the selected node.
    EXPECT_EQ(form->pnlInfo->text(), Core->Language()->GetText(16535));

    form->btnCancel->click();
    // The flow is released only when its posted close is delivered, so Settle must run before
    // ConfigurationFlow can be null.
    TGuiRunningProgram::Settle();
    EXPECT_EQ(App->ConfigurationFlow(), nullptr);
    EXPECT_EQ(program.Main().MdiArea()->subWindowList().size(), windows);
}

TEST(Flow_ConfigurationTest, OkStoresEveryPageAndWritesEveryFileAtOnce) {
    TMessages posted; // outlives the program, whose close may still post
    TGuiRunningProgram program;
    TFlow_Configuration* flow = OpenDialog(program, &posted);
    ASSERT_NE(flow, nullptr);
    TGUI_ConfigurationDlg* f = flow->Form();
    f->btnRestoreTableColors->click();
    f->btnRestoreLoopColor->click();
    // Replacing the colour hook makes the race-over button take 0x123456 at once, without a modal
    // window.
    f->ColorDialog = [](QColor& color) {
        color = QColor(0x12, 0x34, 0x56);
        return true;
    };
    f->btnGetRaceOverColor->click();
    // The lock time is entered in seconds and stored in thousandths. 0.5 is written as OffTime
    // "500" and GetOffTime() returns 500.
    f->sedtLockTime->setValue(0.5);
    f->sedtIdleTime->setValue(120);
    f->cbDoReset->setChecked(true);
    f->cbAutoStart->setChecked(true);
    f->cbHidePrintDialog->setChecked(true);
    f->sedtLapCol->setValue(9);
    f->sedtLapRow->setValue(44);
    f->edtEncoding->setText("utf-8");
    f->cbVoiceActivated->setChecked(true);
    f->sedtVoicePort->setValue(7001);
    f->sedtMaxVoiceConnect->setValue(3);
    f->edtVoiceAddress->setCurrentText("127.0.0.1");
    f->sedtPublisherPort->setValue(7002);
    f->btnOk->click();

    // Every file holds the new values now, not only after the program ends.
    const QString config = "Config/config.ini", race = "Config/Race/RaceConfig.ini", param = "Config/parameter.ini";
    struct Case {
        QString File, Section, Key, Value;
    };
    // Flags are written as "1", and colours as upper-case "#RRGGBB". QColor(0x12, 0x34, 0x56)
    // becomes "#123456".
    const Case cases[] = {
        {config, "TableColors", "Line1", "#FFE9D9"},
        {config, "TableColors", "Line2", "#FFFFFF"},
        {config, "RaceGridColors", "LoopPassed", "#FFFF99"},
        {config, "RaceGridColors", "RaceTimeOver", "#123456"},
        {config, "Report", "Encoding", "utf-8"},
        {race, "General", "OffTime", "500"},
        {race, "Race", "MaxIdleTime", "120"},
        {race, "Race", "ResetAtMidnight", "1"},
        {race, "Race", "AutoStart", "1"},
        {race, "Race", "HidePrintDialog", "1"},
        {param, "LapReport", "Cols", "9"},
        {param, "LapReport", "Rows", "44"},
        {param, "Voice Interface", "Activated", "1"},
        {param, "Voice Interface", "ListenerPort", "7001"},
        {param, "Voice Interface", "MaxConnections", "3"},
        {param, "Voice Interface", "ListenerAddress", "127.0.0.1"},
        {param, "Publisher Interface", "ListenerPort", "7002"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ini(program, c.File, c.Section, c.Key), c.Value) << qPrintable(c.File + " " + c.Key);
    EXPECT_EQ(Core->RaceConfig()->GetOffTime(), 500);
    EXPECT_EQ(App->Config()->GetRaceTimeOverColor(), QColor(0x12, 0x34, 0x56));

    // OK posts exactly two messages in this order: the decoder restart, then the flow's close.
    // Both carry wParam 24.
    EXPECT_EQ(posted, (TMessages{{int(WM_DECODERS_RESTART), 24}, {int(WM_FLOW_CLOSED), 24}}));
    TGuiRunningProgram::Settle();
    EXPECT_EQ(App->ConfigurationFlow(), nullptr);
}

TEST(Flow_ConfigurationTest, OkHasThePeerServersTakeUpTheirNewSettings) {
    TGuiRunningProgram program;
    quint16 port = 0;
    {
        // The probe closes at the end of the block. The port is then known but nothing listens on
        // it, which is why accepts() is false before OK.
        QTcpServer probe; // a free loopback port for the Voice server
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    const auto accepts = [port] {
        QTcpSocket peer;
        peer.connectToHost(QHostAddress::LocalHost, port);
        // 200 ms per attempt keeps each refused probe short inside the 30-second polling loops.
        return peer.waitForConnected(200);
    };
    EXPECT_FALSE(accepts());
    TFlow_Configuration* flow = OpenDialog(program, nullptr);
    ASSERT_NE(flow, nullptr);
    TGUI_ConfigurationDlg* f = flow->Form();
    f->cbVoiceActivated->setChecked(true);
    f->edtVoiceAddress->setCurrentText("127.0.0.1");
    f->sedtVoicePort->setValue(port);
    f->btnOk->click();
    // The Voice server starts after OK has been handled, so the test polls instead of checking
    // once.
    EXPECT_TRUE(WaitUntil(accepts, 30000));
    // The first dialog is gone before the menu opens the next one (its close is a posted message).
    WaitUntil([] { return App->ConfigurationFlow() == nullptr; }, 30000);

    // Unchecking Activated and pressing OK must stop the server, so connections to the port start
    // being refused.
    flow = OpenDialog(program, nullptr);
    ASSERT_NE(flow, nullptr);
    flow->Form()->cbVoiceActivated->setChecked(false);
    flow->Form()->btnOk->click();
    EXPECT_TRUE(WaitUntil([&] { return !accepts(); }, 30000));
}

TEST(Flow_ConfigurationTest, CancelAndTheCloseBoxLeaveEveryFileAndTheLiveDecodersAsTheyWere) {
    // Each way of leaving runs in a fresh program, so the second case does not see state left by
    // the first.
    for (const bool closeBox : {false, true}) {
        TGuiRunningProgram program;
        TDecoderList& live = Core->DecoderManager()->DecoderList();
        const quint8 activeType = live.FirstActive()->DecoderType;
        const QString port = live.FirstActive()->PortText();
        const int idle = Core->RaceConfig()->MaxIdleTime;
        const auto before = Snapshot(program);
        TMessages posted;
        TFlow_Configuration* flow = OpenDialog(program, &posted);
        ASSERT_NE(flow, nullptr);
        TGUI_ConfigurationDlg* f = flow->Form();
        f->btnRestoreTableColors->click();
        f->sedtIdleTime->setValue(300);
        f->sedtVoicePort->setValue(9999);
        // The edits on the RobiLap and AMBrc nodes go only into the flow's decoder copies. The
        // check below shows the copies already have AMBrc (type 1) active while the live list must
        // not.
        flow->SelectNode(11); // RobiLap
        f->cbDecoderPort->setCurrentText("COM 7");
        f->cbIgnoreWrongCRC->setChecked(!f->cbIgnoreWrongCRC->isChecked());
        flow->SelectNode(8); // AMBrc
        f->cbDecoderActivated->setChecked(true);
        EXPECT_EQ(flow->DecoderCopies().FirstActive()->DecoderType, 1);

        if (closeBox)
            qobject_cast<QMdiSubWindow*>(f->parentWidget())->close();
        else
            f->btnCancel->click();
        TGuiRunningProgram::Settle();
        // Leaving without OK posts only the close and no decoder restart.
        EXPECT_EQ(posted, (TMessages{{int(WM_FLOW_CLOSED), 24}})) << closeBox;
        EXPECT_EQ(App->ConfigurationFlow(), nullptr);
        // Byte-equal files prove nothing was written, including the restored table colours and the
        // changed decoder port.
        EXPECT_EQ(Snapshot(program), before) << closeBox;
        EXPECT_EQ(live.FirstActive()->DecoderType, activeType);
        EXPECT_EQ(live.FirstActive()->PortText(), port);
        EXPECT_EQ(Core->RaceConfig()->MaxIdleTime, idle);
    }
}

TEST(Flow_ConfigurationTest, ControlsHoldOnlyValidValues) {
    TGuiRunningProgram program;
    TFlow_Configuration* flow = OpenDialog(program, nullptr);
    ASSERT_NE(flow, nullptr);
    TGUI_ConfigurationDlg* f = flow->Form();
    struct Case {
        QAbstractSpinBox* Spin;
        double Min, Max;
    };
    // The cases mix integer and double spin boxes, so each range is read through whichever cast
    // applies into one double pair.
    const auto range = [](QAbstractSpinBox* spin) -> std::pair<double, double> {
        if (auto* i = qobject_cast<QSpinBox*>(spin))
            return {i->minimum(), i->maximum()};
        auto* d = qobject_cast<QDoubleSpinBox*>(spin);
        return {d->minimum(), d->maximum()};
    };
    const Case cases[] = {
        {f->sedtDecoderPort, 1, 65535},
        {f->sedtVoicePort, 1, 65535},
        {f->sedtPublisherPort, 1, 65535},
        {f->sedtMaxVoiceConnect, 1, 10},
        {f->sedtMaxPublisherConnect, 1, 10},
        {f->sedtLockTime, 0.5, 50},
        {f->sedtIdleTime, 60, 86400},
        {f->sedtLapCol, 4, 10},
        {f->sedtLapRow, 30, 80},
        {f->sedtDecoderDataBits, 5, 8},
        {f->sedtDecoderStopBits, 0, 2},
    };
    for (const Case& c : cases) {
        const auto [min, max] = range(c.Spin);
        EXPECT_DOUBLE_EQ(min, c.Min) << c.Spin->objectName().toStdString();
        EXPECT_DOUBLE_EQ(max, c.Max) << c.Spin->objectName().toStdString();
    }
    // Out-of-range values are clamped by the spin boxes: 65536 becomes 65535 and 0 becomes 1. OK
    // stores those clamped values.
    f->sedtVoicePort->setValue(65536);
    f->sedtMaxVoiceConnect->setValue(0);
    f->btnOk->click();
    const TCore_Parameter::TInterface voice = Core->Parameter()->Interface(TCore_Parameter::kVoice);
    EXPECT_EQ(voice.ListenerPort, 65535);
    EXPECT_EQ(voice.MaxConnections, 1);
}

TEST(Flow_ConfigurationTest, FontDialogStoresCombinedStylesAndTheRaceGridTakesTheNewFont) {
    TGuiRunningProgram program;
    // A race window is opened first so the test can see OK hand the new font to its grid delegate.
    program.Action("actQualyRace")->trigger();
    ASSERT_NE(App->RaceFlow(), nullptr);
    TFlow_Configuration* flow = OpenDialog(program, nullptr);
    ASSERT_NE(flow, nullptr);
    TGUI_ConfigurationDlg* f = flow->Form();
    struct Case {
        bool Bold, Italic;
        const char* Style;
    };
    // Bold and italic combine into one style name: both give "Bold Kursiv" and neither gives
    // "Standard". The last case repeats "Bold Kursiv" so the cancel check below starts from a
    // known style.
    const Case cases[] = {{false, true, "Kursiv"},
                          {true, false, "Bold"},
                          {true, true, "Bold Kursiv"},
                          {false, false, "Standard"},
                          {true, true, "Bold Kursiv"}};
    for (const Case& c : cases) {
        // The hook captures c by reference. It is replaced in each iteration before the click that
        // uses it.
        f->FontDialog = [&c](QFont& font, QColor& color) {
            font.setFamily("DejaVu Serif");
            font.setPointSize(13);
            font.setBold(c.Bold);
            font.setItalic(c.Italic);
            color = QColor(0x00, 0x80, 0x00);
            return true;
        };
        f->btnGridFontDlg->click();
        EXPECT_EQ(flow->GridFontCopy.Style, c.Style);
        EXPECT_EQ(f->lFontStyleGridValue->text(), c.Style);
    }
    EXPECT_EQ(f->lFontSizeGridValue->text(), "13");
    EXPECT_EQ(f->lFontColorGridValue->text(), "#008000");
    f->FontDialog = [](QFont&, QColor&) { return false; }; // cancelled: nothing changes
    f->btnGridFontDlg->click();
    // A cancelled font dialog leaves the copy as it was. The application config still holds
    // "Standard" because the copy reaches it only on OK.
    EXPECT_EQ(flow->GridFontCopy.Style, "Bold Kursiv");
    EXPECT_EQ(App->Config()->GridFontStyle, "Standard"); // not before OK

    f->btnOk->click();
    EXPECT_EQ(Ini(program, "Config/config.ini", "GridFont", "Style"), "Bold Kursiv");
    EXPECT_EQ(Ini(program, "Config/config.ini", "GridFont", "Size"), "13");
    // The open race grid's delegate carries the new font and colour straight after OK, without the
    // race window being reopened.
    const QFont grid = App->RaceFlow()->Form()->Delegate->Colors().Font;
    EXPECT_EQ(grid.pointSize(), 13);
    EXPECT_TRUE(grid.bold());
    EXPECT_TRUE(grid.italic());
    EXPECT_EQ(App->RaceFlow()->Form()->Delegate->Colors().Text, QColor(0x00, 0x80, 0x00));
}

TEST(Flow_ConfigurationTest, ActivatingADecoderSwitchesTheCopiesUntilOkAppliesIt) {
    TGuiRunningProgram program;
    TFlow_Configuration* flow = OpenDialog(program, nullptr);
    ASSERT_NE(flow, nullptr);
    TGUI_ConfigurationDlg* f = flow->Form();
    TDecoderList& live = Core->DecoderManager()->DecoderList();
    // The program starts with RobiLap, type 4, as the active decoder.
    ASSERT_EQ(live.FirstActive()->DecoderType, 4);

    flow->SelectNode(11); // RobiLap, active: its box is checked and cannot be unchecked
    EXPECT_TRUE(f->cbDecoderActivated->isChecked());
    EXPECT_FALSE(f->cbDecoderActivated->isEnabled());
    flow->SelectNode(8); // AMBrc
    EXPECT_FALSE(f->cbDecoderActivated->isChecked());
    EXPECT_TRUE(f->cbDecoderActivated->isEnabled());
    const QIcon inactiveIcon = flow->Node(8)->icon(0);
    const QIcon activeIcon = flow->Node(11)->icon(0);
    // Checking AMBrc's box makes it the active copy. The box then locks, and the AMBrc and RobiLap
    // nodes swap their active and inactive pictures.
    f->cbDecoderActivated->setChecked(true);
    EXPECT_FALSE(f->cbDecoderActivated->isEnabled());
    EXPECT_EQ(flow->Node(11)->icon(0).pixmap(16).toImage(), inactiveIcon.pixmap(16).toImage());
    EXPECT_EQ(flow->Node(8)->icon(0).pixmap(16).toImage(), activeIcon.pixmap(16).toImage());
    // AMBrc offers no TCP/IP, as the transport table in a later test shows. The button is enabled
    // by hand only to check that choosing it selects interface page 2.
    f->rbTcpIpInterface->setEnabled(true);
    f->rbTcpIpInterface->click();
    EXPECT_EQ(f->pcInterface->currentIndex(), 2);
    f->edtDecoderAddress->setText("10.0.0.9");
    f->sedtDecoderPort->setValue(5100);
    EXPECT_EQ(live.FirstActive()->DecoderType, 4); // the running list is untouched until OK
    EXPECT_EQ(live.FindByType(1)->Address(), "127.0.0.1");

    f->btnOk->click();
    // OK applies the copies to the live list: AMBrc becomes active with interface 2 and the new
    // address. The file marks RobiLap inactive.
    EXPECT_EQ(live.FirstActive()->DecoderType, 1);
    EXPECT_EQ(live.FindByType(1)->InterfaceType, 2);
    EXPECT_EQ(live.FindByType(1)->Address(), "10.0.0.9");
    EXPECT_EQ(Ini(program, "Config/Decoder/Decoder.ini", "AMBrc", "Active"), "1");
    EXPECT_EQ(Ini(program, "Config/Decoder/Decoder.ini", "AMBrc", "Port"), "5100");
    EXPECT_EQ(Ini(program, "Config/Decoder/Decoder.ini", "RobiLap", "Active"), "0");
}

TEST(Flow_ConfigurationTest, EveryNodeShowsItsPictureAndTheActiveDecoderStandsOut) {
    TGuiRunningProgram program;
    TFlow_Configuration* flow = OpenDialog(program, nullptr);
    ASSERT_NE(flow, nullptr);
    QTreeWidget* tree = flow->Form()->tvOptions;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        EXPECT_FALSE((*it)->icon(0).isNull()) << (*it)->text(0).toStdString();
    // RobiLap (node 11) is the active decoder, AMBrc (node 8) is not.
    const QImage active = flow->Node(11)->icon(0).pixmap(16).toImage();
    const QImage inactive = flow->Node(8)->icon(0).pixmap(16).toImage();
    EXPECT_NE(active, inactive);
    // Node 7 is another inactive decoder, so it shares AMBrc's picture.
    EXPECT_EQ(flow->Node(7)->icon(0).pixmap(16).toImage(), inactive);
    // The roots and the pages each have their own picture.
    EXPECT_NE(flow->Node(0)->icon(0).pixmap(16).toImage(), flow->Node(1)->icon(0).pixmap(16).toImage());
    EXPECT_NE(flow->Node(14)->icon(0).pixmap(16).toImage(), flow->Node(15)->icon(0).pixmap(16).toImage());
    // The tree as drawn holds the active decoder's picture at its node.
    tree->expandAll();
    const QRect row = tree->visualItemRect(flow->Node(11));
    ASSERT_TRUE(row.isValid());
    const QImage shot = tree->viewport()->grab(row).toImage();
    int lampPixels = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < std::min(shot.width(), 40); ++x)
            lampPixels += shot.pixelColor(x, y) == active.pixelColor(6, 10);
    EXPECT_GT(lampPixels, 10);
}

TEST(Flow_ConfigurationTest, DecoderNodesOfferTheTransportsOfTheirDeviceAndTheChoiceIsStoredAndUsed) {
    // The server listens before the program starts, giving the AMBrc4 node a real port to connect
    // to.
    QTcpServer decoder; // the AMBrc4 on the network
    ASSERT_TRUE(decoder.listen(QHostAddress::LocalHost, 0));
    TGuiRunningProgram program;
    TFlow_Configuration* flow = OpenDialog(program, nullptr);
    ASSERT_NE(flow, nullptr);
    TGUI_ConfigurationDlg* f = flow->Form();
    struct Case {
        int Node;
        bool Usb;
        bool TcpIp;
    };
    // COM is offered on every decoder node. USB is offered only on nodes 8 and 11, and TCP/IP only
    // on 9 and 10.
    const Case cases[] = {{7, false, false}, {8, true, false},  {9, false, true},
                          {10, false, true}, {11, true, false}, {12, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Node);
        flow->SelectNode(c.Node);
        EXPECT_TRUE(f->rbComInterface->isEnabled());
        EXPECT_EQ(f->rbUsbInterface->isEnabled(), c.Usb);
        EXPECT_EQ(f->rbTcpIpInterface->isEnabled(), c.TcpIp);
    }

    flow->SelectNode(10); // AMBrc4 over TCP/IP
    f->cbDecoderActivated->setChecked(true);
    f->rbTcpIpInterface->click();
    f->edtDecoderAddress->setText("127.0.0.1");
    f->sedtDecoderPort->setValue(decoder.serverPort());
    f->btnOk->click();
    TGuiRunningProgram::Settle();
    // WaitIdle lets the restart posted by OK finish before the running decoder's class is checked.
    ASSERT_TRUE(Core->DecoderManager()->WaitIdle());
    EXPECT_EQ(Ini(program, "Config/Decoder/Decoder.ini", "AMBrc4", "InterfaceType"), "2");
    EXPECT_NE(dynamic_cast<TBase_NetDecoder*>(Core->DecoderManager()->Decoder()), nullptr);
    // A connection arriving at the test server proves the stored address and port are the ones
    // used.
    EXPECT_TRUE(WaitUntil([&] { return decoder.hasPendingConnections(); }, 30000));

    flow = OpenDialog(program, nullptr);
    ASSERT_NE(flow, nullptr);
    f = flow->Form();
    flow->SelectNode(8); // AMBrc over USB
    f->cbDecoderActivated->setChecked(true);
    f->rbUsbInterface->click();
    f->btnOk->click();
    TGuiRunningProgram::Settle();
    ASSERT_TRUE(Core->DecoderManager()->WaitIdle());
    // Here InterfaceType 1 follows the USB button and 2 the TCP/IP button. Activating AMBrc also
    // clears AMBrc4's Active flag.
    EXPECT_EQ(Ini(program, "Config/Decoder/Decoder.ini", "AMBrc", "InterfaceType"), "1");
    EXPECT_EQ(Ini(program, "Config/Decoder/Decoder.ini", "AMBrc4", "Active"), "0");
    EXPECT_NE(dynamic_cast<TAmbRC_USBDecoder*>(Core->DecoderManager()->Decoder()), nullptr);
}

TEST(Flow_ConfigurationTest, PrinterChecksAddAndRemoveEntriesAndKeepPrintersNotInstalled) {
    TGuiRunningProgram program;
    // The installed-printer hook is replaced so the list shows exactly Laser and Inkjet. It is
    // reset at the end because it is not tied to the program.
    TApp_PrinterList::SetInstalledPrinters([] { return QStringList{"Laser", "Inkjet"}; });
    App->Config()->PrinterList()->AddPrinter("Laser");
    App->Config()->PrinterList()->AddPrinter("Away"); // configured, not installed
    TFlow_Configuration* flow = OpenDialog(program, nullptr);
    ASSERT_NE(flow, nullptr);
    QListWidget* list = flow->Form()->cbPrinterList;
    // Only installed printers get a row: Laser is checked because it is configured, and Inkjet is
    // unchecked. Away has no row.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    list->item(0)->setCheckState(Qt::Unchecked);
    list->item(1)->setCheckState(Qt::Checked);
    flow->Form()->btnOk->click();
    const QByteArray printers = program.File("Config/Printer/Printers.ini");
    EXPECT_FALSE(printers.contains("Laser"));
    EXPECT_TRUE(printers.contains("Inkjet"));
    // Away stays in the file although it was never shown, since only printers the list offers can
    // be removed.
    EXPECT_TRUE(printers.contains("Away"));
    TApp_PrinterList::SetInstalledPrinters({});
}

TEST(Flow_ConfigurationTest, EmptyEncodingShowsTheDerivedCharsetAndOkWritesIt) {
    // The setup lambda edits the folder before the program starts, so the program loads an empty
    // encoding.
    TGuiRunningProgram program([](TTempProgramFolder& folder) {
        TIniFile ini(folder.File("Config/config.ini"));
        ini.WriteString("Report", "Encoding", "");
        ini.UpdateFile();
    });
    TFlow_Configuration* flow = OpenDialog(program, nullptr);
    ASSERT_NE(flow, nullptr);
    const QString shown = flow->Form()->edtEncoding->text();
    // The edit shows a derived charset in place of the empty stored value, and OK writes exactly
    // what was shown.
    EXPECT_FALSE(shown.isEmpty());
    flow->Form()->btnOk->click();
    EXPECT_EQ(Ini(program, "Config/config.ini", "Report", "Encoding"), shown);
}

TEST(Flow_ConfigurationTest, LanguageChangeRebuildsTheTreeAndKeepsThePageValues) {
    TGuiRunningProgram program;
    TFlow_Configuration* flow = OpenDialog(program, nullptr);
    ASSERT_NE(flow, nullptr);
    flow->SelectNode(4);
    flow->Form()->sedtIdleTime->setValue(777);
    // Switching language rebuilds the tree, so the selection returns to node 1 and the fonts page.
    // The idle-time spin box must still hold 777.
    ASSERT_TRUE(Core->Language()->Select(1, false)); // German
    EXPECT_EQ(flow->Node(1)->text(0), Core->Language()->GetText(16488));
    EXPECT_EQ(flow->Form()->tvOptions->currentItem(), flow->Node(1));
    EXPECT_EQ(flow->Form()->pcAppConfig->currentIndex(), TGUI_ConfigurationDlg::kPageFonts);
    EXPECT_EQ(flow->Form()->sedtIdleTime->value(), 777);
}

TEST(Flow_ConfigurationTest, ClosingTheProgramWithTheDialogOpenFreesItCleanly) {
    auto program = std::make_unique<TGuiRunningProgram>();
    ASSERT_NE(OpenDialog(*program, nullptr), nullptr);
    // The program is closed while the dialog is open. After Settle the flow must be gone, before
    // the program object itself is destroyed.
    program->Close();
    TGuiRunningProgram::Settle();
    EXPECT_EQ(App->ConfigurationFlow(), nullptr);
    program.reset();
}

TEST(Flow_ConfigurationTest, OkSwitchesTheRunningRobiLapToAnotherPort) {
    TRobiLapSimulator first, second;
    // The first simulator's port and baud rate go into Decoder.ini before startup, so RobiLap
    // connects to it.
    TGuiRunningProgram program([&first](TTempProgramFolder& folder) {
        TIniFile ini(folder.File("Config/Decoder/Decoder.ini"));
        ini.WriteString("RobiLap", "ComPort", first.PortPath());
        ini.WriteInteger("RobiLap", "BaudRate", 38400);
        ini.UpdateFile();
    });
    ASSERT_TRUE(Core->DecoderManager()->WaitIdle());
    auto* running = dynamic_cast<TBase_ComDecoder*>(Core->DecoderManager()->Decoder());
    ASSERT_NE(running, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return running->Connected() && running->PortName() == first.PortPath(); }));

    TFlow_Configuration* flow = OpenDialog(program, nullptr);
    ASSERT_NE(flow, nullptr);
    flow->SelectNode(11);
    EXPECT_EQ(flow->Form()->cbDecoderPort->currentText(), first.PortPath());
    flow->Form()->cbDecoderPort->setCurrentText(second.PortPath());
    EXPECT_EQ(running->PortName(), first.PortPath()); // the running decoder reads no copy
    flow->Form()->btnOk->click();

    TGuiRunningProgram::Settle(); // the restart request is posted to the main window
    ASSERT_TRUE(Core->DecoderManager()->WaitIdle());
    ASSERT_TRUE(WaitUntil([&] {
        auto* now = dynamic_cast<TBase_ComDecoder*>(Core->DecoderManager()->Decoder());
        return now && now->Connected() && now->PortName() == second.PortPath();
    }));
    // The new port counts as online only after the simulator identifies itself. The first status
    // field then contains "Online".
    second.Send(TRobiLapSimulator::Identification(4));
    EXPECT_TRUE(WaitUntil([&] { return program.Main().StatusText(0).contains("Online"); }));
    EXPECT_EQ(Ini(program, "Config/Decoder/Decoder.ini", "RobiLap", "ComPort"), second.PortPath());
}

// The grid font chosen in the program's own font dialog: its colour is stored, a family the
// system shows under its substitute keeps its name, and the race grid shows every header and
// time whole at once and after the window is opened again.
TEST(Flow_ConfigurationTest, FontDialogKeepsTheColourAndTheFamilyAndTheGridFitsTheNewSize) {
    TGuiRunningProgram program;
    program.Action("actQualyRace")->trigger();
    ASSERT_NE(App->RaceFlow(), nullptr);
    TFlow_Configuration* flow = OpenDialog(program, nullptr);
    ASSERT_NE(flow, nullptr);
    TGUI_ConfigurationDlg* f = flow->Form();
    // The dialog opens with this family, which the system may show under a substitute.
    ASSERT_EQ(flow->GridFontCopy.Name, "MS Sans Serif");
    f->ColorDialog = [](QColor& color) {
        color = QColor(0x80, 0x00, 0x40);
        return true;
    };
    struct Case {
        const char* Family; // nullptr: the one the dialog opened with
        int Size;
        const char* Stored;
    };
    // The first case keeps the opened family at 16 pt and expects the original name stored, not
    // the substitute. The second picks DejaVu Serif at 12 pt.
    const Case cases[] = {{nullptr, 16, "MS Sans Serif"}, {"DejaVu Serif", 12, "DejaVu Serif"}};
    for (const Case& c : cases) {
        bool seen = false;
        // The program's font dialog is modal, so a zero-delay timer runs inside its event loop to
        // adjust and accept it. seen stays false if no such dialog appeared.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* fonts = dialog ? dialog->findChild<QFontDialog*>() : nullptr;
            seen = fonts != nullptr;
            if (!fonts)
                return;
            QFont font = fonts->currentFont();
            if (c.Family)
                font.setFamily(c.Family);
            font.setPointSize(c.Size);
            fonts->setCurrentFont(font);
            // The dialog's colour button runs the form's ColorDialog hook, giving #800040.
            dialog->findChild<QPushButton*>("btnFontColor")->click();
            dialog->accept();
        });
        f->btnGridFontDlg->click();
        EXPECT_TRUE(seen) << c.Size;
        EXPECT_EQ(flow->GridFontCopy.Name, c.Stored) << c.Size;
        EXPECT_EQ(flow->GridFontCopy.Size, c.Size);
        EXPECT_EQ(flow->GridFontCopy.Color, "#800040") << c.Size;
        // Only the 16 pt case presses OK and checks the grid. The next case runs in a reopened
        // dialog, which is cancelled at the end.
        if (c.Size != 16)
            continue;
        f->btnOk->click();
        EXPECT_EQ(Ini(program, "Config/config.ini", "GridFont", "Name"), "MS Sans Serif");
        EXPECT_EQ(Ini(program, "Config/config.ini", "GridFont", "Color"), "#800040");
        EXPECT_EQ(App->RaceFlow()->Form()->Delegate->Colors().Text, QColor(0x80, 0x00, 0x40));
        // The race grid's headers take the new size and every one shows whole at once.
        const TGUI_RaceDlg* race = App->RaceFlow()->Form();
        const QHeaderView* columns = race->cxRaceTable->horizontalHeader();
        EXPECT_EQ(columns->font().pointSize(), 16);
        for (int column = 0; column < TGUI_RaceGridModel::kColumnCount; ++column) {
            if (!columns->isSectionHidden(column)) {
                // A section whose size hint exceeds its width would cut its title, so each visible
                // column is compared.
                EXPECT_LE(columns->sectionSizeHint(column), columns->sectionSize(column))
                    << race->Model->headerData(column, Qt::Horizontal).toString().toStdString();
            }
        }
        // Settle delivers the first dialog's posted close before the menu opens a new one.
        TGuiRunningProgram::Settle();
        flow = OpenDialog(program, nullptr);
        ASSERT_NE(flow, nullptr);
        f = flow->Form();
        // The colour hook belongs to the form, so the new form needs it set again.
        f->ColorDialog = [](QColor& color) {
            color = QColor(0x80, 0x00, 0x40);
            return true;
        };
    }
    f->btnCancel->click();
    TGuiRunningProgram::Settle();
}

// At the shipped main window and on a large screen, with the small and the large program font:
// the dialog lies inside the area, OK and Cancel show whole, and no page cuts a text short
// (the options tree shows every item whole, the font names show whole).
TEST(Flow_ConfigurationTest, EveryPageShowsItsTextsWholeAndOkAndCancelInReachAtEachFontAndWindowSize) {
    struct Case {
        QSize Main;
        int FontSize;
    };
    // Each window size is paired with each font size, giving four runs.
    const Case cases[] = {{{800, 600}, 8}, {{800, 600}, 16}, {{1600, 1000}, 8}, {{1600, 1000}, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Main.width() << "x" << c.Main.height() << " font " << c.FontSize);
        TGuiRunningProgram program(
            [&c](TTempProgramFolder& folder) { TGuiRunningProgram::UseProgramFont(folder, c.FontSize); });
        program.Main().resize(c.Main);
        TGuiRunningProgram::Settle();
        TFlow_Configuration* flow = OpenDialog(program, nullptr);
        ASSERT_NE(flow, nullptr);
        TGuiRunningProgram::Settle();
        TGUI_ConfigurationDlg* form = flow->Form();
        EXPECT_EQ(form->font().pointSize(), c.FontSize);
        auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget());
        ASSERT_NE(frame, nullptr);
        // Every node is selected in turn, because each page has its own layout that may grow the
        // dialog.
        for (int node = 0; node < TFlow_Configuration::kNodeCount; ++node) {
            flow->SelectNode(node);
            // Pending events are processed so the layout settles for the new page before its
            // geometry is measured.
            QApplication::processEvents();
            EXPECT_TRUE(program.Main().MdiArea()->viewport()->rect().contains(frame->geometry()))
                << node << ": " << frame->geometry().width() << "x" << frame->geometry().height();
            // CutTexts lists texts shown cut short. Joined, the list is empty when none are cut,
            // and names them in the failure message otherwise.
            EXPECT_EQ(GuiWholeText::CutTexts(form).join(" | ").toStdString(), "") << node;
            EXPECT_TRUE(GuiWholeText::WhollyVisible(form->btnOk)) << node;
            EXPECT_TRUE(GuiWholeText::WhollyVisible(form->btnCancel)) << node;
        }
        form->btnCancel->click();
        TGuiRunningProgram::Settle();
    }
}
