/*
 * Builds the style sheet editor dialog. The shared editor frame supplies the tree panel, the data
 * panel and the Save, Cancel and Close buttons. The data panel gets a grid of label, editor and
 * optional "..." button rows for font, borders, background, indent and line height. A modal colour
 * picker is installed as the ColorDialog callback. Language texts reach the labels, buttons and
 * font style items through text ids.
 */
#include "GUI_StyleSheetEditor.h"

#include "Core_TextIds.h"
#include "GUI_ChildWindow.h"
#include "GUI_EditorFrame.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTreeWidget>

namespace {
// Every spin editor on the form gets the same wide range, which allows negative values, and an
// object name taken from the Latin-1 name.
QSpinBox* SpinEdit(QWidget* parent, const char* name) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(-99999, 99999);
    return spin;
}

// A small "..." button: 32 pixels wide, wider where the form's font needs it for the dots.
class TEllipsisButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override {
        // The needed width is the advance of the dots plus the button margin and the frame width
        // on both sides. If the dots measured 12 pixels with a margin of 6 and a frame of 2,
        // needed = 12 + 12 + 4 = 28, so the 32 pixel floor wins.
        const int needed = fontMetrics().horizontalAdvance(text()) + 2 * style()->pixelMetric(QStyle::PM_ButtonMargin) +
                           2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        return {std::max(32, needed), QPushButton::sizeHint().height()};
    }
    // Because the minimum equals the hint, the layout cannot squeeze the button narrower than its
    // dots.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

QPushButton* EllipsisButton(QWidget* parent, const char* name) {
    auto* button = new TEllipsisButton(QStringLiteral("..."), parent);
    button->setObjectName(QString::fromLatin1(name));
    // The fixed policy keeps the button at its hint in the grid's third column instead of letting
    // it stretch.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}
} // namespace

TGUI_StyleSheetEditorDlg::TGUI_StyleSheetEditorDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    setObjectName(QStringLiteral("TGUI_StyleSheetEditorDlg"));
    const TGUI_EditorFrame frame = TGUI_EditorFrame::Build(this, "tvStyleSheet", 2, 3);
    pnlStyleSheetTree = frame.TreePanel;
    tvStyleSheet = frame.Tree;
    // No root decoration means the top-level items show no expand markers.
    tvStyleSheet->setRootIsDecorated(false);
    pnlStyleSheetData = frame.DataPanel;
    btnSave = frame.Save;
    btnCancel = frame.Cancel;
    btnClose = frame.Close;
    auto* grid = new QGridLayout(pnlStyleSheetData);
    QWidget* d = pnlStyleSheetData;
    lFontColor = new QLabel(d);
    edtFontColor = new QLineEdit(d);
    edtFontColor->setObjectName(QStringLiteral("edtFontColor"));
    btnFontColor = EllipsisButton(d, "btnFontColor");
    lFontStyle = new QLabel(d);
    cbFontStyle = new QComboBox(d);
    cbFontStyle->setObjectName(QStringLiteral("cbFontStyle"));
    // These two empty items are placeholders. TextFontStyles fills them, and the order matters:
    // index 0 is normal and index 1 is bold.
    cbFontStyle->addItems({QString(), QString()});
    lFontSize = new QLabel(d);
    sedtFontSize = SpinEdit(d, "sedtFontSize");
    lFontFamiliy = new QLabel(d);
    edtFontFamiliy = new QLineEdit(d);
    edtFontFamiliy->setObjectName(QStringLiteral("edtFontFamiliy"));
    btnFontFamily = EllipsisButton(d, "btnFontFamily");
    lBorderTop = new QLabel(d);
    cbBorderTop = new QCheckBox(d);
    cbBorderTop->setObjectName(QStringLiteral("cbBorderTop"));
    lBorderButtom = new QLabel(d);
    cbBorderButtom = new QCheckBox(d);
    cbBorderButtom->setObjectName(QStringLiteral("cbBorderButtom"));
    lBorderLeft = new QLabel(d);
    cbBorderLeft = new QCheckBox(d);
    cbBorderLeft->setObjectName(QStringLiteral("cbBorderLeft"));
    lBorderReight = new QLabel(d);
    cbBorderReight = new QCheckBox(d);
    cbBorderReight->setObjectName(QStringLiteral("cbBorderReight"));
    lBackgroundColor = new QLabel(d);
    edtBackgroundColor = new QLineEdit(d);
    edtBackgroundColor->setObjectName(QStringLiteral("edtBackgroundColor"));
    btnBackgroundColor = EllipsisButton(d, "btnBackgroundColor");
    lTextIdent = new QLabel(d);
    sedtTextIdent = SpinEdit(d, "sedtTextIdent");
    lLineHeight = new QLabel(d);
    sedtLineHeight = SpinEdit(d, "sedtLineHeight");

    int row = 0;
    // The label goes in column 0. The editor takes column 1 with the button in column 2, or spans
    // both columns when there is no button. Rows follow the order of the calls.
    auto put = [&](QLabel* label, QWidget* editor, QWidget* button = nullptr) {
        grid->addWidget(label, row, 0);
        grid->addWidget(editor, row, 1, 1, button ? 1 : 2);
        if (button)
            grid->addWidget(button, row, 2);
        ++row;
    };
    put(lFontColor, edtFontColor, btnFontColor);
    put(lFontStyle, cbFontStyle);
    put(lFontSize, sedtFontSize);
    put(lFontFamiliy, edtFontFamiliy, btnFontFamily);
    put(lBorderTop, cbBorderTop);
    put(lBorderButtom, cbBorderButtom);
    put(lBorderLeft, cbBorderLeft);
    put(lBorderReight, cbBorderReight);
    put(lBackgroundColor, edtBackgroundColor, btnBackgroundColor);
    put(lTextIdent, sedtTextIdent);
    put(lLineHeight, sedtLineHeight);
    // The empty row after the last one takes all extra height, so the rows stay packed at the top.
    // Column 1 stretches to widen the editors.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);

    // The colour is passed in and out. It is overwritten only when the user accepts, and the
    // result tells whether that happened.
    ColorDialog = [this](QColor& color) {
        // On the heap: the dialog goes with this window if the window is freed while it runs.
        QPointer<QColorDialog> dialog = new QColorDialog(color, this);
        // The QPointer test makes the result false if the dialog was destroyed while exec ran, so
        // selectedColor is never called on a freed dialog.
        const bool chosen = dialog->exec() == QDialog::Accepted && dialog;
        if (chosen)
            color = dialog->selectedColor();
        // Deleting through data() is a no-op when the pointer has already been cleared.
        delete dialog.data();
        return chosen;
    };
    SetPlacement(kWindowId, 429, 657);
    resize(657, 429);
    SetEscapeButton(btnClose);
    FormCreate();
    // This runs last in the constructor so the two font style items get their language texts.
    TextFontStyles();
}

TGUI_StyleSheetEditorDlg::~TGUI_StyleSheetEditorDlg() {
    FormDestroy();
}

void TGUI_StyleSheetEditorDlg::AssignTextIds() {
    using namespace TextId;
    // Each control is paired with the text id that gives its caption, and the pairs are applied
    // one by one through SetTextId.
    const std::pair<QObject*, int> ids[] = {
        {pnlStyleSheetTree, kStyleSheetTree},
        {pnlStyleSheetData, kStyleSheetData},
        {lFontColor, kStyleFontColor},
        {lFontStyle, kStyleFontStyle},
        {lFontSize, kStyleFontSize},
        {lFontFamiliy, kStyleFontFamily},
        {lBorderTop, kStyleBorderTop},
        {lBorderButtom, kStyleBorderBottom},
        {lBorderLeft, kStyleBorderLeft},
        {lBorderReight, kStyleBorderRight},
        {lBackgroundColor, kStyleBackgroundColor},
        {lTextIdent, kStyleTextIndent},
        {lLineHeight, kStyleLineHeight},
        {btnSave, kButtonSave},
        {btnCancel, kButtonCancel},
        {btnClose, kButtonClose},
    };
    for (const auto& [control, id] : ids)
        TGUI_ChildWindow::SetTextId(control, id);
}

void TGUI_StyleSheetEditorDlg::TextFontStyles() {
    cbFontStyle->setItemText(0, LanguageText(TextId::kFontWeightNormal));
    cbFontStyle->setItemText(1, LanguageText(TextId::kFontWeightBold));
}

void TGUI_StyleSheetEditorDlg::closeEvent(QCloseEvent* event) {
    // The callback runs only when set, and always before the base class handles the close event.
    if (OnCloseQuery)
        OnCloseQuery();
    TGUI_BaseFormDlg::closeEvent(event);
}
