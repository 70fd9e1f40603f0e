#pragma once
// The race settings of "Config/Race/RaceConfig.ini". Other units read the fields directly.
// Threads: window thread only.

#include <QString>
#include <QtGlobal>
#include <functional>

class TCore_Logfile;

class TCore_RaceConfig {
public:
    TCore_RaceConfig() = default;

    // Reads every key; a missing key gives its default. A value that does not fit its field is
    // clamped into range and logged (when a log is given), so a bad file never stops the start.
    void LoadFromFile(const QString& fileName, TCore_Logfile* log = nullptr);
    // Writes every key in its order; creates the folder when missing. False when the write failed.
    bool SaveToFile(const QString& fileName);
    // Saves to the file last loaded, or to the program folder's "Config/Race/RaceConfig.ini".
    bool Save();
    QString FileName() const { return FFileName; }

    // The minimum lap time in milliseconds; a stored value below 500 counts as seconds and is
    // converted in the field (so it is saved in milliseconds).
    int GetOffTime();
    void SetOffTime(int ms);
    // Stores the value and saves the file at once; false when the save failed.
    bool SetClubTxEnabled(bool enabled);
    // 2 on the first call of a program run.
    int NextParticipantNumber() { return ++FParticipantCounter; }

    // Called by SetOffTime before the save, so the race logic can set the current section's
    // track timing scheme too.
    std::function<void(int ms)> OnOffTimeSet;

    quint32 RaceStart = 0;
    quint32 RatingScheme = 0;
    quint16 OffTime = 0;
    quint32 RaceTime = 0;
    bool ClubTxEnabled = false;
    QString Host;
    QString TransponderSet;
    bool AutoRaceMode = false;
    quint32 MediumTime = 0;
    quint32 TrendOffset = 0;
    QString EventName;
    QString HostName;
    QString TrackName;
    bool FieldTransponder = false;
    bool FieldClub = false;
    bool FieldCountry = false;
    bool FieldPNumber = false;
    bool PublishFlag = false; // never loaded or saved
    int MaxIdleTime = 0;
    bool ResetAtMidnight = false;
    bool AutoStart = false;
    bool HidePrintDialog = false;

private:
    QString FFileName;
    int FParticipantCounter = 1;
};
