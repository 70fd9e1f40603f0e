#pragma once
// One car's panel of the lap-correction strip: a caption with the car number and a "+" and a
// "-" button. The panel is built on the host panel and placed by the panel manager.
// Threads: window thread only.

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QtGlobal>

class QLabel;
class QPushButton;
class QWidget;

class TRace_CorrectionPanel {
public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 41;

    TRace_CorrectionPanel(QWidget* host, quint32 carNumber, const QString& transponder);
    ~TRace_CorrectionPanel();
    TRace_CorrectionPanel(const TRace_CorrectionPanel&) = delete;
    TRace_CorrectionPanel& operator=(const TRace_CorrectionPanel&) = delete;

    void Place(int top, int left);
    void SetVisible(bool visible);
    bool Placed() const { return FPlaced; }
    void SetPlaced(bool placed) { FPlaced = placed; }
    quint32 CarNumber() const { return FCarNumber; }
    QString Transponder() const { return FTransponder; }
    QFrame* Outer() const { return FOuter.data(); }
    QLabel* Caption() const { return FCaption; }
    QPushButton* PlusButton() const { return FPlus; }
    QPushButton* MinusButton() const { return FMinus; }

private:
    void Build();

    QWidget* FHost; // not owned
    bool FPlaced = false;
    quint32 FCarNumber;
    QString FTransponder;
    // Owned; freed with the panel unless the host went first and took it along.
    QPointer<QFrame> FOuter;
    QLabel* FCaption = nullptr;
    QFrame* FCaptionLine = nullptr;
    QPushButton* FPlus = nullptr;
    QPushButton* FMinus = nullptr;
};
