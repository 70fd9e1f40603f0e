/*
 * Builds and positions one car's correction panel: a hidden, fixed-size boxed frame on the host
 * with a grey caption showing the car number and a "+" and a "-" button. The constructor builds
 * all widgets at once. Place and SetVisible only move or show the frame, and do nothing once the
 * frame has been destroyed.
 */
#include "Race_CorrectionPanel.h"

#include "Core_TextIds.h"
#include "GUI_BaseForm.h"
#include "Platform_Format.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TRace_CorrectionPanel::TRace_CorrectionPanel(QWidget* host, quint32 carNumber, const QString& transponder)
    : FHost(host), FCarNumber(carNumber), FTransponder(transponder) {
    Build();
}

TRace_CorrectionPanel::~TRace_CorrectionPanel() {
    // FOuter is a QPointer: if the host was destroyed first and took the frame along, data() is
    // null and the delete does nothing; otherwise the frame goes here with its child widgets.
    delete FOuter.data();
}

void TRace_CorrectionPanel::Build() {
    FOuter = new QFrame(FHost);
    // The frame starts hidden, so it can be placed before it is shown.
    FOuter->setVisible(false);
    FOuter->setFixedSize(kWidth, kHeight);
    FOuter->setFrameShape(QFrame::Box);
    FOuter->setAutoFillBackground(true);
    // The selector matches only an object named "outer", so the border reaches this frame and not
    // the caption-line frame inside it.
    FOuter->setStyleSheet(QStringLiteral("QFrame#outer { border: 1px solid #808080; }"));
    FOuter->setObjectName(QStringLiteral("outer"));

    FCaption = new QLabel(FOuter);
    FCaption->setGeometry(1, 1, kWidth - 2, 13);
    FCaption->setAlignment(Qt::AlignCenter);
    FCaption->setAutoFillBackground(true);
    QPalette palette = FCaption->palette();
    palette.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    FCaption->setPalette(palette);
    FCaption->setText(
        SafeFormat(QStringLiteral("%s %d"), {TGUI_BaseFormDlg::LanguageText(TextId::kColumnCarNumber), FCarNumber}));

    FCaptionLine = new QFrame(FCaption);
    // A one-pixel black line along the caption's bottom row, row 12 of the 13-pixel caption.
    FCaptionLine->setGeometry(0, 12, kWidth - 2, 1);
    FCaptionLine->setStyleSheet(QStringLiteral("background: black;"));

    const QString name = SafeFormat(QStringLiteral("Button_%d"), {FCarNumber});
    FPlus = new QPushButton(QStringLiteral("+"), FOuter);
    FPlus->setGeometry(3, 17, 27, 17);
    // Both buttons share this name and the "tag" property, so each identifies the car; only the
    // button text tells them apart.
    FPlus->setObjectName(name);
    FPlus->setProperty("tag", FCarNumber);
    FMinus = new QPushButton(QStringLiteral("-"), FOuter);
    FMinus->setGeometry(32, 17, 27, 17);
    FMinus->setObjectName(name);
    FMinus->setProperty("tag", FCarNumber);
}

void TRace_CorrectionPanel::Place(int top, int left) {
    if (FOuter)
        FOuter->move(left, top);
}

void TRace_CorrectionPanel::SetVisible(bool visible) {
    if (FOuter)
        FOuter->setVisible(visible);
}
