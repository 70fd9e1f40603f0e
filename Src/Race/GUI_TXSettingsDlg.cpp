/*
 * Builds the transponder dialog: a label and one edit for the first transponder number, with OK
 * and Cancel below it. Closing calls OnCloseQuery, when set, before the base class handles the
 * close.
 */
#include "GUI_TXSettingsDlg.h"

#include "Core_TextIds.h"
#include "GUI_ChildWindow.h"
#include "KVX_TransponderNumber.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

TGUI_TXSettingsDlg::TGUI_TXSettingsDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    auto* grid = new QGridLayout(this);
    lTransponder1 = new QLabel(this);
    edtTransponder1 = new QLineEdit(this);
    edtTransponder1->setObjectName(QStringLiteral("edtTransponder1"));
    // The validator is parented to the edit and accepts only input that
    // TKVX_TransponderNumber::kTypingPattern allows while typing.
    edtTransponder1->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QLatin1String(TKVX_TransponderNumber::kTypingPattern)), edtTransponder1));
    btnOk = new QPushButton(this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    grid->addWidget(lTransponder1, 0, 0);
    // The edit spans both grid columns that OK and Cancel take in the row below.
    grid->addWidget(edtTransponder1, 0, 1, 1, 2);
    grid->addWidget(btnOk, 1, 1);
    grid->addWidget(btnCancel, 1, 2);
    resize(320, 100);
    SetEscapeButton(btnCancel);
    FormCreate();
}

void TGUI_TXSettingsDlg::AssignTextIds() {
    TGUI_ChildWindow::SetTextId(btnOk, TextId::kButtonOk);
    TGUI_ChildWindow::SetTextId(btnCancel, TextId::kButtonCancel);
    TGUI_ChildWindow::SetTextId(lTransponder1, TextId::kLabelTransponder1);
}

void TGUI_TXSettingsDlg::closeEvent(QCloseEvent* event) {
    if (OnCloseQuery)
        OnCloseQuery();
    TGUI_BaseFormDlg::closeEvent(event);
}
