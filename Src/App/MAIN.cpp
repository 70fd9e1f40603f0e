#include "MAIN.h"

#include <QMdiArea>

TMainDlg::TMainDlg(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("Quendra");
    FMdiArea = new QMdiArea(this);
    setCentralWidget(FMdiArea);
    resize(1079, 583);
}
