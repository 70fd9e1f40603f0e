#pragma once
// The data of one heat of a group, one row of table "heat_data": group key and heat number,
// start and end mode, start and end time, rating and the started, confirmed and counted flags.
// Threads: window thread only.

#include "BaseObject.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

class TKVX_HeatData : public TBaseObject {
public:
    TKVX_HeatData();

    // Group key, heat number and modes 0, both times now, rating dry, not started, not
    // confirmed, counted. The row key and stamp stay.
    void Clear() override;
    void Reset() override;
    // Rewrites the row; a record without a row first gets a minimal one (Store).
    bool Update() override;
    // Appends the full row and reads its key back; returns Key (0 when the insert failed).
    quint32 Insert() override;
    bool Delete() override;

    // Without a stamp: appends a row holding only stamp, group key and heat number and takes
    // its key. With a stamp: reads the key of the row with that stamp. False when the
    // database failed.
    bool Store();

    void SetKeys(quint32 groupKey, quint32 heatNumber);
    // Each mode is taken only when it is 0 or 1.
    void SetModes(quint8 startMode, quint8 endMode);

    // The rating's text (dry or wet); empty for another rating.
    QString RatingText() const;
    // The start mode's text; empty for another mode.
    QString StartModeText() const;

    quint32 GroupKey = 0;
    quint32 HeatNumber = 0;
    quint8 EndMode = 0;
    quint8 StartMode = 0;
    QDateTime StartTime;
    QDateTime EndTime;
    quint8 Rating = 0; // 0 dry, 1 wet
    bool Started = false;
    bool Confirmed = false;
    bool Counted = true;

private:
    TDbColumns Columns() const;
};
