#pragma once
// One participant entry: a person's registration in a section, one row of table "user_adds".
// The race engine attaches everything live to it: the car number and pilot id per race kind,
// its heats per race kind with the current one (each heat owns the entry's live results of
// that round), and the standings aggregate.
//
// Three kinds of entry: ordinary (loaded or made by the administration), provisional (made by
// the race engine for an unknown transponder; auto-created, with a person of its own that the
// entry owns, and never stored) and placeholder (a standings line only; no heat lists). A
// provisional entry named after a person carries that person's key: he is tied to his person by
// it, whatever numbers either of them is given later.
//
// Race kinds: 2 training, 3 qualifying, 4 final; kind 0 means the qualifying car number and
// the pilot-id slot of kind 0.
// Threads: window thread only.

#include "BaseObject.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <memory>

class TCore_RaceResults;
class TKVX_Club;
class TKVX_Heat;
class TKVX_HeatList;
class TKVX_ReportData;
class TKVX_Track;
class TKVX_User;

class TKVX_UserAdds : public TBaseObject {
public:
    static constexpr int kFinalSlots = 14;

    explicit TKVX_UserAdds(bool placeholder = false);
    ~TKVX_UserAdds() override;
    TKVX_UserAdds(const TKVX_UserAdds&) = delete;
    TKVX_UserAdds& operator=(const TKVX_UserAdds&) = delete;

    // Every field to its default, except the picture type, the picture path and the
    // placeholder flag. Frees an owned person.
    void Clear() override;
    void Reset() override;
    bool Update() override;
    quint32 Insert() override;
    bool Delete() override;
    // Reads Key back by the insert stamp.
    bool ReadKey();

    bool IsPlaceholder() const { return FPlaceholder; }

    // The person, club and track are references.
    TKVX_User* User() const { return FUser; }
    void SetUser(TKVX_User* user);
    // Makes the entry the owner of its person (a provisional entry's person, which is not in
    // the master data); it is freed with the entry.
    void AdoptUser(std::unique_ptr<TKVX_User> user);
    TKVX_Club* Club() const { return FClub; }
    void SetClub(TKVX_Club* club) { FClub = club; }
    TKVX_Track* Track() const { return FTrack; }
    // Stores the track and hands it to every heat of the three heat lists.
    void SetTrack(TKVX_Track* track);

    // Heats by zero-based index; nullptr at or beyond the count (and for a placeholder).
    TKVX_Heat* TrainingHeat(int index) const;
    TKVX_Heat* QualyHeat(int index) const;
    TKVX_Heat* FinalHeat(int index) const;
    int TrainingHeatCount() const;
    int QualyHeatCount() const;
    int FinalHeatCount() const;
    // The heat list of a race kind (2, 3, 4); nullptr for another kind or a placeholder.
    TKVX_HeatList* HeatsOfKind(int kind) const;
    // Appends heats numbered count + 1 ... n, each with the entry's track and new results.
    void EnsureTrainingHeats(int n);
    void EnsureQualyHeats(int n);
    void EnsureFinalHeats(int n);
    // Round n (one-based) becomes the current heat; none when n is out of range.
    void SelectTrainingHeat(int n);
    void SelectQualyHeat(int n);
    void SelectFinalHeat(int n);
    TKVX_Heat* CurrentHeat() const { return FCurrentHeat; }
    // The live results of the current heat, or nullptr.
    TCore_RaceResults* CurrentResults() const;

    TKVX_ReportData* ReportData() const { return FReportData.get(); }

    // Car number of a race kind: 0 and 3 qualifying, 2 training, 4 final, another kind 0.
    quint32 CarNumber(int kind) const;
    quint32 CarNumberInGroup(int kind) const { return CarNumber(kind); }
    // Same mapping; another kind changes nothing. A number above 255 is refused (logged).
    bool SetCarNumber(quint32 value, int kind);
    bool SetCarNumberInGroup(quint32 value, int kind) { return SetCarNumber(value, kind); }

    // Pilot ids (keys of "pilot" rows; 0 when none). Final slots are indexed by the final
    // level's size index 1..14; another index is refused (logged).
    void SetPilotId(quint32 value, int kind) { SetPilotIdAt(value, 0, kind); }
    void SetPilotIdAt(quint32 value, quint16 level, int kind);
    quint32 PilotId(int kind) const { return PilotIdFor(0, kind); }
    // Kinds 2, 3 and 4 only.
    quint32 PilotIdAt(quint16 level, int kind) const;
    // Kinds 0, 2, 3 and 4.
    quint32 PilotIdFor(quint16 level, int kind) const;

    // "JPG" 1, "BMP" 0, "GIF" 2 (any case); another text leaves the type as it is.
    void SetPictureType(const QString& text);
    // "BMP", "JPG", "GIF"; empty for another type.
    QString PictureTypeText() const;
    quint8 PictureType() const { return FPictureType; }
    // Keeps the file-name part; the picture path becomes the program's "Images/" folder + name.
    void SetPictureFile(const QString& path);
    QString PictureFile() const { return FPictureFile; }
    QString PicturePath() const { return FPicturePath; }

    QString ActiveTransponder() const { return FActiveTransponder; }
    bool HasActiveTransponder() const { return FHasActiveTransponder; }
    // Stores the text; the flag is set for a non-empty text. Returns the flag.
    bool SetActiveTransponder(const QString& text);

    quint32 UserKey = 0; // a provisional entry: the person he is named after (0: nobody)
    quint32 MechanicKey = 0;
    quint32 SectionKey = 0;
    bool Licensed = false;
    QString LicenceCode;
    QString LicenceAddOn;
    QString LicenceCountryCode;
    QString Licenser;
    quint32 ParticipantNumber = 0;
    std::array<quint32, 4> Frequencies{};
    quint8 ActiveFrequency = 1; // 1..4
    QString Transponder1;
    QString Transponder2;
    QString Transponder3;
    QString Transponder4;
    QString TempTransponder;
    QString Model;
    QString Engine;
    QString Body;
    QString Tyres;
    QString Radio;
    QString Battery;
    QString Sponsor;
    QString PersonalGoal1;
    QString PersonalGoal2;
    qint32 Skill = 0;
    bool AutoCreated = false;
    bool Named = false; // a provisional entry's driver carries a person's name

private:
    TDbColumns Columns() const;
    static void Ensure(TKVX_HeatList* heats, int n, TKVX_Track* track);
    void Select(TKVX_HeatList* heats, int n);

    bool FPlaceholder = false;
    TKVX_Heat* FCurrentHeat = nullptr; // one of the heat lists' heats
    std::unique_ptr<TKVX_ReportData> FReportData;
    std::unique_ptr<TKVX_HeatList> FTrainingHeats; // own their heats; none for a placeholder
    std::unique_ptr<TKVX_HeatList> FQualyHeats;
    std::unique_ptr<TKVX_HeatList> FFinalHeats;
    quint32 FTrainingCarNumber = 0;
    quint32 FQualyCarNumber = 0;
    quint32 FFinalCarNumber = 0;
    quint8 FPictureType = 0; // 0 BMP, 1 JPG, 2 GIF
    QString FPictureFile;
    QString FPicturePath;
    QString FActiveTransponder;
    bool FHasActiveTransponder = false;
    quint32 FPilotIdKind0 = 0;
    quint32 FPilotIdTraining = 0;
    quint32 FPilotIdQualy = 0;
    std::array<quint32, kFinalSlots + 1> FPilotIdFinal{}; // index 1..14
    TKVX_User* FUser = nullptr;
    std::unique_ptr<TKVX_User> FOwnedUser; // set only for a provisional entry
    TKVX_Club* FClub = nullptr;
    TKVX_Track* FTrack = nullptr;
};
