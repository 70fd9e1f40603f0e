/*
 * Fills one board row from a group entry and its current results, leaving texts that have not
 * changed as the strings they already are.
 */
#include "InterfaceData.h"

#include "Core_RaceResults.h"
#include "KVX_Club.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"

#include <algorithm>

namespace {
// The row is filled again at every refresh, mostly with the texts it holds: those stay.
void SetTrimmed(QString& field, const QString& value) {
    // A value with nothing to trim is assigned as it is, and a field already equal to the trimmed
    // text is left untouched.
    const QStringView trimmed = QStringView(value).trimmed();
    if (field != trimmed)
        field = trimmed.size() == value.size() ? value : trimmed.toString();
}
} // namespace

void TInterfaceData::Fill(int position, const TKVX_UserAdds* entry, int raceKind, int bestNSelector) {
    // Position is clamped to 0..255; a null entry changes nothing else, so the row keeps the rest
    // of its old values.
    Position = quint8(std::clamp(position, 0, 255));
    if (!entry)
        return;
    // The car number is capped at 255 and the participant number at 0x7FFFFFFF to fit their
    // fields.
    CarNumber = quint8(std::min<quint32>(entry->CarNumber(raceKind), 255));
    const TKVX_User* user = entry->User();
    SetTrimmed(Driver, user ? user->FullName() : QString());
    SetTrimmed(Country, user ? user->Country : QString());
    Transponder = entry->HasActiveTransponder() ? entry->ActiveTransponder() : QString();
    SetTrimmed(Club, entry->Club() ? entry->Club()->Name : QString());
    PilotNumber = qint32(std::min<quint32>(entry->ParticipantNumber, 0x7FFFFFFF));
    const TCore_RaceResults* results = entry->CurrentResults();
    // Without results the row is cleared except for the identity fields and BestNTime, which are
    // saved first and put back.
    if (!results) {
        const quint32 bestN = BestNTime;
        const quint8 position = Position, carNumber = CarNumber;
        const QString driver = Driver, country = Country, transponder = Transponder, club = Club;
        const qint32 pilotNumber = PilotNumber;
        Clear();
        Position = position;
        CarNumber = carNumber;
        Driver = driver;
        Country = country;
        Transponder = transponder;
        Club = club;
        PilotNumber = pilotNumber;
        BestNTime = bestN;
        return;
    }
    State = results->State();
    SetTrimmed(Info, results->InfoText());
    SetTrimmed(Trend, results->TrendText());
    Laps = quint16(std::min<quint32>(results->Laps, 0xFFFF));
    LastLapTime = results->LastLap.Value();
    TotalTime = results->TotalTime.Value();
    // A selector other than 0 or 1 leaves BestNTime as the row held it.
    if (bestNSelector == 0)
        BestNTime = results->BestNTime.Value();
    else if (bestNSelector == 1)
        BestNTime = 0; // the second best-n time, which the live counting never sets
    BestTime = results->BestLap.Value();
    MediumTime = results->AverageLap.Value();
    SpareCount = 0;
    SpareTime = 0;
    ExtraText1 = results->ExtraText1();
    ExtraText2 = results->ExtraText2();
    Progress = results->LapProgressPercent();
}

void TInterfaceData::Clear() {
    *this = TInterfaceData();
}
