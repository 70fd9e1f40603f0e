/*
 * Builds the frequency window: four rows, each holding a radio button for the active frequency, a
 * frequency field, its unit, and a channel spin box, with OK and Cancel below. The radio buttons
 * share the dialog as parent, so Qt makes them mutually exclusive, and the first one starts
 * checked. AssignTextIds sets the captions. A close calls OnCloseQuery, when one is set, before
 * the base class handles it.
 */
#include "GUI_FrequencySettingsDlg.h"

#include "Core_TextIds.h"
#include "GUI_ChildWindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>

TGUI_FrequencySettingsDlg::TGUI_FrequencySettingsDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < 4; ++i) {
        const size_t n = size_t(i);
        lFrequencies[n] = new QLabel(this);
        edtFrequencies[n] = new QLineEdit(this);
        edtFrequencies[n]->setObjectName(QStringLiteral("edtFrequency%1").arg(i + 1));
        // The field accepts up to two whole digits and an optional point followed by up to three
        // decimals, for example 27.145. Partial input such as an empty field, "27." or ".5" is
        // also accepted.
        edtFrequencies[n]->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}(\\.\\d{0,3})?")), this));
        lUnits[n] = new QLabel(this);
        lChannels[n] = new QLabel(this);
        sedtChannels[n] = new QSpinBox(this);
        // A channel runs from 0 to 9999.
        sedtChannels[n]->setRange(0, 9999);
        rbActive[n] = new QRadioButton(this);
        grid->addWidget(rbActive[n], i, 0);
        grid->addWidget(lFrequencies[n], i, 1);
        grid->addWidget(edtFrequencies[n], i, 2);
        grid->addWidget(lUnits[n], i, 3);
        grid->addWidget(lChannels[n], i, 4);
        grid->addWidget(sedtChannels[n], i, 5);
    }
    rbActive[0]->setChecked(true);
    btnOk = new QPushButton(this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    grid->addWidget(btnOk, 4, 4);
    grid->addWidget(btnCancel, 4, 5);
    resize(460, 190);
    SetEscapeButton(btnCancel);
    FormCreate();
}

void TGUI_FrequencySettingsDlg::AssignTextIds() {
    for (int i = 0; i < 4; ++i) {
        // Each row gets its own frequency caption from consecutive text ids: row 2 uses
        // kLabelFrequency1 + 2. The channel and unit captions are the same in every row.
        TGUI_ChildWindow::SetTextId(lFrequencies[size_t(i)], TextId::kLabelFrequency1 + i);
        TGUI_ChildWindow::SetTextId(lChannels[size_t(i)], TextId::kLabelChannel);
        TGUI_ChildWindow::SetTextId(lUnits[size_t(i)], TextId::kLabelMegahertz);
    }
    TGUI_ChildWindow::SetTextId(btnOk, TextId::kButtonOk);
    TGUI_ChildWindow::SetTextId(btnCancel, TextId::kButtonCancel);
}

void TGUI_FrequencySettingsDlg::closeEvent(QCloseEvent* event) {
    if (OnCloseQuery)
        OnCloseQuery();
    TGUI_BaseFormDlg::closeEvent(event);
}
