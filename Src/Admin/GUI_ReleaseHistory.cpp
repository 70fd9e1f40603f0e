/*
 * Builds the release history window: a framed legend of the change marks above a read-only,
 * wrapping, monospace text view that holds the built-in notes, with the inherited close button
 * aligned right below. The constructor lays out every widget and sets the designed size before
 * FormCreate, and the destructor pairs it with FormDestroy. ReleaseNotes is static, so the text
 * can be read without a window.
 */
#include "GUI_ReleaseHistory.h"

#include "Core_TextIds.h"

#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Newest release first; a release is its date line, its changes and an empty line.
const char* const kReleaseNotes =
    "[12. December 2026]\n"
    "[F] > Version 1.0.0, the first release\n"
    "[F] > Main window with menus, status bar and start-up splash; one running program per program folder\n"
    "[F] > Settings files for parameters, race configuration, user configuration, languages and printers\n"
    "[F] > Every text in English, German, Italian and French; translation editor for the language files\n"
    "[F] > Database of persons, participant entries, laps and results on SQLite; every counted lap is written before "
    "it is shown\n"
    "[F] > Qualifying heats: live lap counting with minimum lap time, heat clock, after-time and idle check\n"
    "[F] > Race window with race grid, big clock, transponder dialog, lap view and assign-person dialog\n"
    "[F] > Decoders: RobiLap (serial port and HID bridge), AMB 20, AMBrc (serial port and USB), AMBrc3 and AMBrc4 (TCP "
    "and serial port), GiroZ and Kyosho IC-Tag\n"
    "[F] > HTML reports of heats and lap lists from page templates, column templates and style sheets\n"
    "[F] > Printing with the print wizard, print preview, footer fields and the report progress window\n"
    "[F] > Report page, style sheet and template editors; help pages in English and German\n"
    "[F] > Publisher and Voice peer servers over TCP with login, keep-alive and live race data\n"
    "[F] > Person administration, race-day participants and event data\n"
    "[F] > Configuration dialog with the decoder settings, and language selection\n"
    "[F] > Start-up updaters for the database, the settings files and the language files\n"
    "[F] > About window and release history\n"
    "[B] > A passing older than the heat's start is no longer counted as a lap\n"
    "[B] > A heat that ended by laps counts nothing after its finish\n"
    "[B] > Closing the race window during a heat asks first\n"
    "[B] > A lone CR in a settings file ends its line\n"
    "[B] > GiroZ pulse records whose stamp holds the end mark are no longer cut short\n"
    "[B] > A report is printed completely or the failure is told\n"
    "[B] > A footer field without a name is skipped instead of being doubled at each save\n"
    "[B] > A settings file that cannot be written is reported, never taken as saved\n"
    "[M] > Reports are laid out three times faster\n"
    "[M] > Decoder records are read without a heap allocation per field\n"
    "[M] > Decoders start, restart and stop on their own thread, one request after the other\n";
} // namespace

TGUI_ReleaseHistoryDlg::TGUI_ReleaseHistoryDlg(QWidget* parent) : TGUI_InfoDlg(parent) {
    setObjectName(QStringLiteral("TGUI_ReleaseHistoryDlg"));
    auto* layout = new QVBoxLayout(this);
    auto* legend =
        new QLabel(QStringLiteral("   [F] = New Feature          [B] = Bug Fix          [M] = Modification"), this);
    // The panel frame sets the legend apart from the notes below it.
    legend->setFrameShape(QFrame::Panel);
    // In a narrow window or a large font the legend takes a second line rather than widen the
    // window past its area.
    legend->setWordWrap(true);
    layout->addWidget(legend);
    mReleaseHistory = new QPlainTextEdit(this);
    mReleaseHistory->setObjectName(QStringLiteral("mReleaseHistory"));
    mReleaseHistory->setReadOnly(true);
    // A change longer than the window continues on the next line instead of running out of sight.
    mReleaseHistory->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A run of characters without spaces that is wider than the view is broken anywhere instead of
    // running past the right edge.
    mReleaseHistory->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A scroll bar that is always shown keeps the view's width fixed, so the wrapped lines do not
    // reflow when the text grows past the visible height.
    mReleaseHistory->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Where the named font is missing, the monospace style hint lets Qt pick another fixed-width
    // font, so the marks of every line still start in the same column.
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    mReleaseHistory->setFont(courier);
    mReleaseHistory->setPlainText(ReleaseNotes());
    // Stretch factor 1: the text view takes all the height that the legend and the close button
    // leave.
    layout->addWidget(mReleaseHistory, 1);
    // The close button comes from the base class; it is added last so it sits under the text.
    layout->addWidget(btnClose, 0, Qt::AlignRight);
    // Designed size: ShowAndWait in the application reads it back and makes the frame at least
    // this large.
    resize(681, 415);
    FormCreate();
    // The caption uses the same text id as the menu entry that opens this window.
    SetCaptionId(TextId::kMenuReleaseHistory, 0);
}

TGUI_ReleaseHistoryDlg::~TGUI_ReleaseHistoryDlg() {
    FormDestroy();
}

// Converts the built-in text from UTF-8 and returns a new QString on each call.
QString TGUI_ReleaseHistoryDlg::ReleaseNotes() {
    return QString::fromUtf8(kReleaseNotes);
}
