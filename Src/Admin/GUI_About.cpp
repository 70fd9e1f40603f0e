#include "GUI_About.h"

#include "Core.h"
#include "Core_System.h"
#include "Core_TextIds.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TGUI_AboutDlg::TGUI_AboutDlg(QWidget* parent) : TGUI_InfoDlg(parent) {
    setObjectName(QStringLiteral("TGUI_AboutDlg"));
    auto* grid = new QGridLayout(this);
    // The picture of the form: the program's name on a blue-green band.
    auto* picture = new QLabel(QStringLiteral("Quendra"), this);
    QFont big = picture->font();
    // Three times the inherited point size, so the name stands well above the value rows.
    big.setPointSize(big.pointSize() * 3);
    big.setBold(true);
    picture->setFont(big);
    picture->setAlignment(Qt::AlignCenter);
    picture->setMinimumHeight(180);
    picture->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #10284a, "
                                          "stop:1 #2c6e49); color: white;"));
    grid->addWidget(picture, 0, 0, 1, 2);
    const char* const captions[3] = {"Version:", "Company:", "Copyright:"};
    // Addresses of the member fields, so that one loop can both create each value label and store
    // it in its field; captions[i] pairs with values[i] on grid rows 1 to 3, below the banner in
    // row 0.
    QLabel** values[3] = {&lVersion, &lDeveloper, &lCopyright};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(captions[i]), this), i + 1, 0);
        *values[i] = new QLabel(this);
        grid->addWidget(*values[i], i + 1, 1);
    }
    lVersion->setObjectName(QStringLiteral("lVersion"));
    lDeveloper->setObjectName(QStringLiteral("lDeveloper"));
    lCopyright->setObjectName(QStringLiteral("lCopyright"));
    lTitle = new QLabel(this);
    // Kept out of the layout: it holds the file description as text but is never shown.
    lTitle->setVisible(false);
    grid->addWidget(btnClose, 4, 1, Qt::AlignRight);
    grid->setColumnStretch(1, 1);
    // Extra height goes to the banner row, so the value rows stay compact when the window grows.
    grid->setRowStretch(0, 1);
    resize(517, 358);
    FormCreate();
    SetCaptionId(TextId::kAboutCaption, 0);

    const TCore_System* system = Core ? Core->System() : nullptr;
    if (system) {
        lVersion->setText(VersionText(system->FileVersion(), system->ExeDate()));
        lDeveloper->setText(system->CompanyName());
        lTitle->setText(system->FileDescription());
        lCopyright->setText(system->LegalCopyright());
    } else {
        // With empty version and date the label reads "  []".
        lVersion->setText(VersionText(QString(), QString()));
    }
}

TGUI_AboutDlg::~TGUI_AboutDlg() {
    FormDestroy();
}

QString TGUI_AboutDlg::VersionText(const QString& version, const QString& fileDate) {
    return version + QStringLiteral("  [") + fileDate + QLatin1Char(']');
}
