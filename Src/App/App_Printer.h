#pragma once
// One printer configured for reports: its section in "Config/Printer/Printers.ini" and its
// settings. Threads: window thread.

#include <QString>

class TApp_Printer {
public:
    QString SectionId;
    bool Enabled = true;
    int Copies = 1;
    bool UseDefault = true;
    QString PrinterName;
};
