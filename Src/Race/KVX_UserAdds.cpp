/*
 * Represents one participant entry of a section and its row in table "user_adds". A normal entry
 * owns training, qualifying and final heat lists, whose heats carry its live results. A
 * placeholder has no lists, so its heat accessors give nullptr or 0, Ensure adds nothing and
 * Select leaves no current heat. Kinds 2, 3 and 4 pick training, qualifying and final throughout.
 * The current heat points into one of the lists, and CurrentResults reads through it. The person
 * is either borrowed or owned and freed with the entry.
 */
#include "KVX_UserAdds.h"

#include "Core_RaceResults.h"
#include "KVX_DbValue.h"
#include "KVX_Heat.h"
#include "KVX_HeatList.h"
#include "KVX_ReportData.h"
#include "KVX_User.h"
#include "Platform_ProgramFolder.h"
#include "Race_Utils.h"

#include <QFileInfo>

namespace {
const char* const kTable = "user_adds";
const char* const kPictureTypes[] = {"BMP", "JPG", "GIF"};
} // namespace

TKVX_UserAdds::TKVX_UserAdds(bool placeholder)
    : FPlaceholder(placeholder), FReportData(std::make_unique<TKVX_ReportData>()) {
    if (!FPlaceholder) {
        FTrainingHeats = std::make_unique<TKVX_HeatList>();
        FQualyHeats = std::make_unique<TKVX_HeatList>();
        FFinalHeats = std::make_unique<TKVX_HeatList>();
    }
    // Clear runs after the heat lists exist; it does not empty them, so heats survive a later
    // Clear.
    Clear();
}

// The heats free the entry's live results with themselves (timers stopped first), and an
// owned person goes with the entry.
TKVX_UserAdds::~TKVX_UserAdds() { FCurrentHeat = nullptr; }

void TKVX_UserAdds::Clear() {
    TBaseObject::Clear();
    FCurrentHeat = nullptr;
    UserKey = 0;
    MechanicKey = 0;
    SectionKey = 0;
    Licensed = false;
    LicenceCode.clear();
    LicenceAddOn.clear();
    LicenceCountryCode.clear();
    Licenser.clear();
    ParticipantNumber = 0;
    Frequencies.fill(0);
    ActiveFrequency = 1;
    for (QString* text : {&Transponder1, &Transponder2, &Transponder3, &Transponder4, &TempTransponder,
                          &FActiveTransponder, &Model, &Engine, &Body, &Tyres, &Radio, &Battery, &Sponsor,
                          &PersonalGoal1, &PersonalGoal2, &FPictureFile})
        text->clear();
    FHasActiveTransponder = false;
    Skill = 0;
    FTrainingCarNumber = 0;
    FQualyCarNumber = 0;
    FFinalCarNumber = 0;
    FUser = nullptr;
    // Resetting the owned person frees it; the picture type and picture path are not reset here.
    FOwnedUser.reset();
    FClub = nullptr;
    FTrack = nullptr;
    AutoCreated = false;
    Named = false;
    FPilotIdKind0 = 0;
    FPilotIdTraining = 0;
    FPilotIdQualy = 0;
    FPilotIdFinal.fill(0);
}

void TKVX_UserAdds::Reset() { Clear(); }

TDbColumns TKVX_UserAdds::Columns() const {
    return {
        UnsignedColumn(kTable, "user_id", UserKey),
        UnsignedColumn(kTable, "mech_id", MechanicKey),
        UnsignedColumn(kTable, "section_id", SectionKey),
        {"is_licenced", Licensed},
        {"lic_code", LicenceCode},
        {"lic_add_on", LicenceAddOn},
        {"lic_country_code", LicenceCountryCode},
        {"lic_licenser", Licenser},
        UnsignedColumn(kTable, "pilot_nr", ParticipantNumber),
        UnsignedColumn(kTable, "frequency_1", Frequencies[0]),
        UnsignedColumn(kTable, "frequency_2", Frequencies[1]),
        UnsignedColumn(kTable, "frequency_3", Frequencies[2]),
        UnsignedColumn(kTable, "frequency_4", Frequencies[3]),
        {"active_frequency", int(ActiveFrequency)},
        {"transponder_id1", Transponder1},
        {"transponder_id2", Transponder2},
        {"transponder_id3", Transponder3},
        {"transponder_id4", Transponder4},
        {"temp_transponder", TempTransponder},
        {"model", Model},
        {"engine", Engine},
        {"body", Body},
        {"tyres", Tyres},
        {"radio", Radio},
        {"battery", Battery},
        {"sponsor", Sponsor},
        {"personal_goal1", PersonalGoal1},
        {"personal_goal2", PersonalGoal2},
        {"skill", Skill},
        {"picture_file", FPictureFile},
        {"picture_type", PictureTypeText()},
        {"locked", Locked},
    };
}

quint32 TKVX_UserAdds::Insert() { return InsertRow(kTable, Columns()); }

bool TKVX_UserAdds::Update() { return UpdateRow(kTable, Columns(), true); }

bool TKVX_UserAdds::Delete() { return DeleteRow(kTable); }

bool TKVX_UserAdds::ReadKey() { return ReadKeyByFKey(kTable); }

void TKVX_UserAdds::SetUser(TKVX_User* user) {
    // A different pointer frees the owned person first; passing the owned person again keeps it.
    if (FOwnedUser && FOwnedUser.get() != user)
        FOwnedUser.reset();
    FUser = user;
}

void TKVX_UserAdds::AdoptUser(std::unique_ptr<TKVX_User> user) {
    // Any person owned before is freed by this assignment.
    FOwnedUser = std::move(user);
    FUser = FOwnedUser.get();
}

void TKVX_UserAdds::SetTrack(TKVX_Track* track) {
    FTrack = track;
    // Only existing lists get the track, so a placeholder just stores it; heats added later take
    // it through Ensure.
    for (TKVX_HeatList* heats : {FTrainingHeats.get(), FQualyHeats.get(), FFinalHeats.get()})
        if (heats)
            heats->SetTrack(track);
}

// Kinds other than 2, 3 and 4 give nullptr, and so does any kind on a placeholder.
TKVX_HeatList* TKVX_UserAdds::HeatsOfKind(int kind) const {
    switch (kind) {
    case 2:
        return FTrainingHeats.get();
    case 3:
        return FQualyHeats.get();
    case 4:
        return FFinalHeats.get();
    default:
        return nullptr;
    }
}

TKVX_Heat* TKVX_UserAdds::TrainingHeat(int index) const { return FTrainingHeats ? FTrainingHeats->Get(index) : nullptr; }
TKVX_Heat* TKVX_UserAdds::QualyHeat(int index) const { return FQualyHeats ? FQualyHeats->Get(index) : nullptr; }
TKVX_Heat* TKVX_UserAdds::FinalHeat(int index) const { return FFinalHeats ? FFinalHeats->Get(index) : nullptr; }
int TKVX_UserAdds::TrainingHeatCount() const { return FTrainingHeats ? FTrainingHeats->Count() : 0; }
int TKVX_UserAdds::QualyHeatCount() const { return FQualyHeats ? FQualyHeats->Count() : 0; }
int TKVX_UserAdds::FinalHeatCount() const { return FFinalHeats ? FFinalHeats->Count() : 0; }

void TKVX_UserAdds::Ensure(TKVX_HeatList* heats, int n, TKVX_Track* track) {
    if (!heats)
        return;
    // Appends until n heats exist and never removes any: with 1 heat and n 3, heats numbered 2 and
    // 3 are added.
    while (heats->Count() < n) {
        auto heat = std::make_unique<TKVX_Heat>();
        // The track is set before the results are created, so the new results receive it.
        heat->SetTrack(track);
        heat->CreateResults();
        heat->Number = heats->Count() + 1;
        heats->Add(heat.release());
    }
}

void TKVX_UserAdds::EnsureTrainingHeats(int n) { Ensure(FTrainingHeats.get(), n, FTrack); }
void TKVX_UserAdds::EnsureQualyHeats(int n) { Ensure(FQualyHeats.get(), n, FTrack); }
void TKVX_UserAdds::EnsureFinalHeats(int n) { Ensure(FFinalHeats.get(), n, FTrack); }

void TKVX_UserAdds::Select(TKVX_HeatList* heats, int n) {
    // n counts from 1, so SelectQualyHeat(1) takes Get(0); 0, a negative n or one past the end
    // clears the current heat.
    if (!heats || n < 1 || n > heats->Count())
        FCurrentHeat = nullptr;
    else
        FCurrentHeat = heats->Get(n - 1);
}

void TKVX_UserAdds::SelectTrainingHeat(int n) { Select(FTrainingHeats.get(), n); }
void TKVX_UserAdds::SelectQualyHeat(int n) { Select(FQualyHeats.get(), n); }
void TKVX_UserAdds::SelectFinalHeat(int n) { Select(FFinalHeats.get(), n); }

// nullptr when no heat is selected; the results belong to the heat, not to the entry.
TCore_RaceResults* TKVX_UserAdds::CurrentResults() const { return FCurrentHeat ? FCurrentHeat->Results() : nullptr; }

quint32 TKVX_UserAdds::CarNumber(int kind) const {
    switch (kind) {
    case 0:
    // Kind 0 shares the qualifying car number.
    case 3:
        return FQualyCarNumber;
    case 2:
        return FTrainingCarNumber;
    case 4:
        return FFinalCarNumber;
    default:
        return 0;
    }
}

bool TKVX_UserAdds::SetCarNumber(quint32 value, int kind) {
    // Values above 255 are logged together with the number kept and then rejected: 300 leaves the
    // old number.
    if (value > 255) {
        LogRecordError(QString("Car number %1 does not fit 8 bits; kept %2").arg(value).arg(CarNumber(kind)));
        return false;
    }
    switch (kind) {
    case 0:
    case 3:
        FQualyCarNumber = value;
        break;
    case 2:
        FTrainingCarNumber = value;
        break;
    case 4:
        FFinalCarNumber = value;
        break;
    // An unknown kind stores nothing yet still reports success.
    default:
        break;
    }
    return true;
}

void TKVX_UserAdds::SetPilotIdAt(quint32 value, quint16 level, int kind) {
    switch (kind) {
    case 0:
        // Kinds 0, 2 and 3 each keep a single id; only finals keep one per level.
        FPilotIdKind0 = value;
        break;
    case 2:
        FPilotIdTraining = value;
        break;
    case 3:
        FPilotIdQualy = value;
        break;
    case 4: {
        const int index = FinalSizeIndex(level);
        // Only slots 1 to kFinalSlots are written; any other level is logged and the value is
        // dropped.
        if (index < 1 || index > kFinalSlots) {
            LogRecordError(QString("Final level %1 has no pilot-id slot").arg(level));
            return;
        }
        FPilotIdFinal[size_t(index)] = value;
        break;
    }
    default:
        break;
    }
}

quint32 TKVX_UserAdds::PilotIdAt(quint16 level, int kind) const {
    // Unlike PilotIdFor, kind 0 here always yields 0, not the stored kind-0 id.
    if (kind == 0)
        return 0;
    return PilotIdFor(level, kind);
}

quint32 TKVX_UserAdds::PilotIdFor(quint16 level, int kind) const {
    switch (kind) {
    case 0:
        return FPilotIdKind0;
    case 2:
        return FPilotIdTraining;
    case 3:
        return FPilotIdQualy;
    case 4: {
        const int index = FinalSizeIndex(level);
        if (index < 1 || index > kFinalSlots) {
            LogRecordError(QString("Final level %1 has no pilot-id slot").arg(level));
            return 0;
        }
        return FPilotIdFinal[size_t(index)];
    }
    default:
        return 0;
    }
}

void TKVX_UserAdds::SetPictureType(const QString& text) {
    const QString upper = text.toUpper();
    // Matching is case-insensitive, so "jpg" becomes type 1; unknown text keeps the current type.
    for (quint8 type = 0; type < 3; ++type)
        if (upper == kPictureTypes[type])
            FPictureType = type;
}

QString TKVX_UserAdds::PictureTypeText() const {
    // Types outside 0 to 2 write an empty picture_type column.
    return FPictureType < 3 ? QString(kPictureTypes[FPictureType]) : QString();
}

void TKVX_UserAdds::SetPictureFile(const QString& path) {
    // Only the file name is kept; the full path is rebuilt by TProgramFolder::File from "Images\\"
    // and that name, so the caller's directory is dropped.
    FPictureFile = QFileInfo(TProgramFolder::MapSeparators(path)).fileName();
    FPicturePath = TProgramFolder::File("Images\\" + FPictureFile);
}

bool TKVX_UserAdds::SetActiveTransponder(const QString& text) {
    FActiveTransponder = text;
    // Empty text clears the flag; the result tells whether a transponder is now active.
    FHasActiveTransponder = !text.isEmpty();
    return FHasActiveTransponder;
}
