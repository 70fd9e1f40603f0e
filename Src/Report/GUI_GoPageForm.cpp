/*
 * Asks for a page number in a spin box with OK and Cancel: OK accepts and Cancel rejects. An event
 * filter on the spin box and its inner line edit selects the number each time it gains focus, and
 * turns Return or Enter into an OK click.
 */
#include "GUI_GoPageForm.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

TGoPageForm::TGoPageForm(QWidget* parent) : QDialog(parent) {
    setObjectName("GoPageForm");
    setWindowTitle("Go to Page Number");
    auto* layout = new QVBoxLayout(this);
    PageNum = new QSpinBox(this);
    PageNum->setObjectName("PageNum");
    PageNum->setMinimum(1);
    PageNum->installEventFilter(this);
    // Keys reach the number's line edit first.
    if (QLineEdit* edit = PageNum->findChild<QLineEdit*>())
        edit->installEventFilter(this);
    layout->addWidget(PageNum);
    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

bool TGoPageForm::eventFilter(QObject* watched, QEvent* event) {
    // The parent test catches the spin box's inner line edit, which receives the keys.
    if (watched == PageNum || watched->parent() == PageNum) {
        if (event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, PageNum, [this] { PageNum->selectAll(); });
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Both the main Return key and keypad Enter confirm. Returning true stops the key from
            // reaching the spin box.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                OKBtn->click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
