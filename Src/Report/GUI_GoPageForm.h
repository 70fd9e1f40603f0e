#pragma once
// Asks for a page number (from 1 to a maximum); Enter in the number confirms.
// Threads: window thread.

#include <QDialog>

class QPushButton;
class QSpinBox;

class TGoPageForm : public QDialog {
    Q_OBJECT
public:
    explicit TGoPageForm(QWidget* parent = nullptr);

    QSpinBox* PageNum;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
