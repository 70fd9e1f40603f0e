/*
 * Builds the name form for a new language and reacts to its controls. Each change of the name
 * rewrites the file name field from a fixed pattern. OK, or Enter in either field, asks OnAccept
 * and, only if it agrees, sets Accepted and Closed. Cancel and any other close set Closed alone,
 * so the caller tells the two answers apart by Accepted. ShowProblem puts a refusal text into the
 * form and grows the form, or its MDI frame, until the text fits.
 */
#include "GUI_LanguageName.h"

#include "Core_FormSetup.h"
#include "Core_TextIds.h"
#include "GUI_ChildWindow.h"
#include "Platform_Format.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>

TGUI_LanguageNameDlg::TGUI_LanguageNameDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    setObjectName(QStringLiteral("LanguageNameDlg"));
    auto* grid = new QGridLayout(this);
    lLanguage = new QLabel(this);
    edtLanguage = new QLineEdit(this);
    edtLanguage->setObjectName(QStringLiteral("edtLanguage"));
    lFileName = new QLabel(this);
    edtFileName = new QLineEdit(this);
    edtFileName->setObjectName(QStringLiteral("edtFileName"));
    lProblem = new QLabel(this);
    lProblem->setObjectName(QStringLiteral("lProblem"));
    lProblem->setWordWrap(true);
    // The refusal text is drawn dark red through the label's palette rather than a style sheet.
    QPalette warning = lProblem->palette();
    warning.setColor(QPalette::WindowText, Qt::darkRed);
    lProblem->setPalette(warning);
    btnOk = new QPushButton(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    grid->addWidget(lLanguage, 0, 0);
    grid->addWidget(edtLanguage, 0, 1, 1, 3);
    grid->addWidget(lFileName, 1, 0);
    grid->addWidget(edtFileName, 1, 1, 1, 3);
    // The refusal names the characters a file cannot hold: it takes the whole width.
    grid->addWidget(lProblem, 2, 0, 1, 4);
    grid->addWidget(btnOk, 3, 2);
    grid->addWidget(btnCancel, 3, 3);
    grid->setColumnStretch(1, 1);
    // textChanged also fires on setText, so a name set in code rewrites the file name too, and a
    // file name typed by hand is lost at the next change of the name.
    connect(edtLanguage, &QLineEdit::textChanged, this, &TGUI_LanguageNameDlg::edtLanguagePropertiesChange);
    connect(btnOk, &QPushButton::clicked, this, &TGUI_LanguageNameDlg::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TGUI_LanguageNameDlg::btnCancelClick);
    // Enter in either field takes the same path as OK, so OnAccept is asked there too.
    connect(edtLanguage, &QLineEdit::returnPressed, this, &TGUI_LanguageNameDlg::btnOkClick);
    connect(edtFileName, &QLineEdit::returnPressed, this, &TGUI_LanguageNameDlg::btnOkClick);
    resize(357, 124);
    SetEscapeButton(btnCancel);
    FormCreate();
}

void TGUI_LanguageNameDlg::AssignTextIds() {
    SetCaptionId(TextId::kLanguageNameCaption, 0);
    TGUI_ChildWindow::SetTextId(lLanguage, TextId::kLabelLanguageName);
    TGUI_ChildWindow::SetTextId(lFileName, TextId::kLabelLanguageFile);
    TGUI_ChildWindow::SetTextId(btnOk, TextId::kButtonOk);
    TGUI_ChildWindow::SetTextId(btnCancel, TextId::kButtonCancel);
}

void TGUI_LanguageNameDlg::edtLanguagePropertiesChange(const QString& name) {
    // The name goes into the pattern as it stands: German gives Language_German.lng, and an empty
    // name gives Language_.lng.
    edtFileName->setText(SafeFormat(QStringLiteral("Language_%s.lng"), {name}));
}

void TGUI_LanguageNameDlg::btnOkClick() {
    // Once Closed is set, a further OK does nothing. With no OnAccept the form accepts at once. A
    // false answer leaves both flags unset, so the form stays open.
    if (Closed || (OnAccept && !OnAccept()))
        return;
    Accepted = true;
    Closed = true;
}

void TGUI_LanguageNameDlg::ShowProblem(const QString& text) {
    lProblem->setText(text);
    // Activating first makes the layout take in the new label text before it is measured.
    layout()->activate();
    // Measured at the current width, so the wrapped lines of the refusal are counted.
    const int needed = layout()->totalHeightForWidth(width());
    // The form only grows; a short text never shrinks it.
    if (needed <= height())
        return;
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    QWidget* window = frame ? static_cast<QWidget*>(frame) : this;
    // When the form sits in an MDI frame the frame is resized, so the form inside it grows with
    // it. The window grows by the shortfall: needed 160, height 124 gives 36 more pixels.
    window->resize(window->width(), window->height() + needed - height());
    TCore_FormSetup::PullInsideArea(window);
}

void TGUI_LanguageNameDlg::btnCancelClick() {
    Closed = true;
}

void TGUI_LanguageNameDlg::showEvent(QShowEvent* event) {
    TGUI_BaseFormDlg::showEvent(event);
    edtLanguage->setFocus();
}

void TGUI_LanguageNameDlg::closeEvent(QCloseEvent* event) {
    // A close by any other way counts as a cancel: Closed without Accepted.
    Closed = true;
    TGUI_BaseFormDlg::closeEvent(event);
}
