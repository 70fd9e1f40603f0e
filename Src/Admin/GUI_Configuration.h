#pragma once
// The configuration dialog's window: the options tree on the left, a header above one page per
// tree group (fonts and tables, race-grid colours, printers, race settings, report settings,
// a decoder, the Voice and Publisher servers), OK and Cancel at the bottom.
// Threads: window thread only.

#include "GUI_BaseForm.h"

#include <functional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QScrollArea;
class QStackedWidget;
class QTreeWidget;

class TGUI_ConfigurationDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    static constexpr int kWindowId = 24;
    // Characters the decoder's port box shows at least.
    static constexpr int kPortChars = 12;
    // Pages of pcAppConfig.
    enum TPage {
        kPagePicture,
        kPageFonts,
        kPageRaceColors,
        kPagePrinters,
        kPageRace,
        kPageReport,
        kPageDecoder,
        kPageVoice,
        kPagePublisher
    };

    explicit TGUI_ConfigurationDlg(QWidget* parent = nullptr);
    void AssignTextIds() override;

    // The form's colour and font dialogs; tests put their own answer in place.
    std::function<bool(QColor& color)> ColorDialog;
    std::function<bool(QFont& font, QColor& color)> FontDialog;
    // The font dialog with the font's colour beside it (the colour through ColorDialog); true on OK.
    bool RunFontDialog(QFont& font, QColor& color);
    std::function<void()> OnCloseQuery;

    static void PaintPanel(QLabel* panel, const QColor& color);
    // Makes the options tree as wide as its widest item needs in its font.
    void FitOptionsTree();

    QTreeWidget* tvOptions = nullptr;
    QLabel* pnlInfo = nullptr;
    QStackedWidget* pcAppConfig = nullptr;
    QScrollArea* sbPages = nullptr; // holds pcAppConfig: a page larger than the window scrolls
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // fonts and tables
    QGroupBox* pnlFonts = nullptr;
    QGroupBox* pnlTable = nullptr;
    QLabel *lFontName = nullptr, *lFontSize = nullptr, *lFontStyle = nullptr, *lFontColor = nullptr, *lPixel = nullptr;
    QLabel *lFontNameValue = nullptr, *lFontSizeValue = nullptr, *lFontStyleValue = nullptr, *lFontColorValue = nullptr;
    QPushButton* btnFontDlg = nullptr;
    QLabel *lFontNameGrid = nullptr, *lFontSizeGrid = nullptr, *lFontStyleGrid = nullptr, *lFontColorGrid = nullptr,
           *lPixelGrid = nullptr;
    QLabel *lFontNameGridValue = nullptr, *lFontSizeGridValue = nullptr, *lFontStyleGridValue = nullptr,
           *lFontColorGridValue = nullptr;
    QPushButton* btnGridFontDlg = nullptr;
    QLabel *pnlTableColor1 = nullptr, *pnlTableColor2 = nullptr;
    QPushButton *btnTableColor1 = nullptr, *btnTableColor2 = nullptr, *btnRestoreTableColors = nullptr;

    // race-grid colours
    QGroupBox *pnlLoopPassed = nullptr, *pnlLockTime = nullptr, *pnlMediumTime = nullptr, *pnlRaceOver = nullptr;
    QLabel *pnlColorLoopPassed = nullptr, *pnlColorLockTime = nullptr, *pnlColorMediumTime = nullptr,
           *pnlColorRaceOver = nullptr;
    QPushButton *btnGetLoopColor = nullptr, *btnGetLockColor = nullptr, *btnGetMediumColor = nullptr,
                *btnGetRaceOverColor = nullptr;
    QPushButton *btnRestoreLoopColor = nullptr, *btnRestoreLockColor = nullptr, *btnRestoreMediumColor = nullptr,
                *btnRestoreRaceOverColor = nullptr;

    // printers
    QGroupBox* pnlActivePrinters = nullptr;
    QListWidget* cbPrinterList = nullptr;

    // race settings
    QGroupBox* pnlRaceSettings = nullptr;
    QLabel *lLockTime = nullptr, *lMaxIdleTime = nullptr;
    QDoubleSpinBox* sedtLockTime = nullptr;
    QSpinBox* sedtIdleTime = nullptr;
    QGroupBox* pnlHeader21 = nullptr;
    QCheckBox *cbDoReset = nullptr, *cbAutoStart = nullptr, *cbHidePrintDialog = nullptr;

    // report settings
    QGroupBox* pnlReportSettings = nullptr;
    QLabel *lReportCols = nullptr, *lReportRows = nullptr, *lEncoding = nullptr;
    QSpinBox *sedtLapCol = nullptr, *sedtLapRow = nullptr;
    QLineEdit* edtEncoding = nullptr;

    // decoder
    QGroupBox *pnlHeader17 = nullptr, *pnlHeader18 = nullptr, *pnlHeader19 = nullptr, *pnlHeader20 = nullptr;
    QCheckBox* cbDecoderActivated = nullptr;
    QRadioButton *rbComInterface = nullptr, *rbUsbInterface = nullptr, *rbTcpIpInterface = nullptr;
    QStackedWidget* pcInterface = nullptr; // 0 COM, 1 USB, 2 TCP/IP
    QLabel *lAmbPort = nullptr, *lAmbBaud = nullptr, *lAmbDataBits = nullptr, *lAmbStopBits = nullptr,
           *lAmbParityBit = nullptr, *lDecoderAddress = nullptr, *lDecoderPort = nullptr;
    QComboBox *cbDecoderPort = nullptr, *cbDecoderBaudRate = nullptr, *cbDecoderParity = nullptr;
    QSpinBox *sedtDecoderDataBits = nullptr, *sedtDecoderStopBits = nullptr, *sedtDecoderPort = nullptr;
    QLineEdit* edtDecoderAddress = nullptr;
    QCheckBox *cbIgnoreWrongCRC = nullptr, *cbShowSystemMessage = nullptr;

    // servers
    QGroupBox *pnlHeader9 = nullptr, *pnlHeader10 = nullptr, *pnlHeader22 = nullptr, *pnlHeader23 = nullptr;
    QCheckBox *cbVoiceActivated = nullptr, *cbPublisherActivated = nullptr;
    QLabel *lVoiceAddress = nullptr, *lVoicePort = nullptr, *lVoiceConnections = nullptr;
    QLabel *lPublisherAddress = nullptr, *lPublisherPort = nullptr, *lPublisherConnections = nullptr;
    QComboBox *edtVoiceAddress = nullptr, *edtPublisherAddress = nullptr;
    QSpinBox *sedtVoicePort = nullptr, *sedtMaxVoiceConnect = nullptr;
    QSpinBox *sedtPublisherPort = nullptr, *sedtMaxPublisherConnect = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildPicturePage();
    QWidget* BuildFontsPage();
    QWidget* BuildRaceColorsPage();
    QWidget* BuildPrintersPage();
    QWidget* BuildRacePage();
    QWidget* BuildReportPage();
    QWidget* BuildDecoderPage();
    QWidget* BuildServerPage(QGroupBox*& header, QGroupBox*& network, QCheckBox*& activated, QLabel*& lAddress,
                             QLabel*& lPort, QLabel*& lConnections, QComboBox*& address, QSpinBox*& port,
                             QSpinBox*& connections);
};
