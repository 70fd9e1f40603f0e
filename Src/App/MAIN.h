#pragma once
// The main window: MDI parent of every other window. Threads: window thread.

#include <QMainWindow>

class QMdiArea;

class TMainDlg : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainDlg(QWidget* parent = nullptr);

private:
    QMdiArea* FMdiArea = nullptr;
};
