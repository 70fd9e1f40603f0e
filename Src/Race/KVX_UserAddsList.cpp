/*
 * Finds entries by transponder and loads the "user_adds" rows into new entries. FindByTransponder
 * normalizes the searched text once, then walks the list and each entry's five transponder slots
 * in a fixed order, stopping at the first match and recording the searched text as that entry's
 * active transponder. LoadFromDatabase builds one entry per row and reads each column into its
 * field, with range checks through ReadInto. It then lets the caller's bind hook see the filled
 * entry and hands the entry to the list.
 */
#include "KVX_UserAddsList.h"

#include "BaseObject.h"
#include "KVX_DbValue.h"
#include "KVX_TransponderNumber.h"

#include <limits>
#include <memory>

namespace {
const char* const kTable = "user_adds";
// Upper limit passed to ReadInto for every unsigned 32-bit key, number and frequency column.
constexpr qint64 kMaxU32 = std::numeric_limits<quint32>::max();
} // namespace

TKVX_UserAdds* TKVX_UserAddsList::FindByTransponder(const QString& text) const {
    // Compared as numbers: a typed "01001" is the transponder that sends "1001".
    const QString number = TKVX_TransponderNumber::Normalized(text);
    // A text that normalizes to nothing matches no entry, so the search ends before any slot is
    // compared.
    if (number.isEmpty())
        return nullptr;
    for (TKVX_UserAdds* entry : FItems) {
        // Null items in the list are skipped rather than dereferenced.
        if (!entry)
            continue;
        for (const QString* slot : {&entry->Transponder1, &entry->Transponder2, &entry->Transponder3,
                                    &entry->Transponder4, &entry->TempTransponder}) {
            if (TKVX_TransponderNumber::Matches(*slot, number)) {
                // The caller's own text, not its normalized number, becomes the active
                // transponder, so a typed "01001" is kept with its leading zero.
                entry->SetActiveTransponder(text);
                return entry;
            }
        }
    }
    return nullptr;
}

bool TKVX_UserAddsList::LoadFromDatabase(const std::function<void(TKVX_UserAdds*)>& bind) {
    TdmFFClient* client = TBaseObject::Client();
    // Without a connected client no row is read and the list is left as it was.
    if (!client || !client->Connected())
        return false;
    // The lambda returns nothing, so a skipped row or refused value never turns the overall result
    // false.
    return client->ForEachRow(kTable, [&](const QSqlRecord& row) {
        // The entry stays in a unique_ptr until Add, so a row dropped by the early return below
        // frees its entry.
        auto entry = std::make_unique<TKVX_UserAdds>(false);
        // A row without a usable key could never be updated: it is skipped (ReadInto logs why).
        if (!ReadInto(row, kTable, "key", entry->Key, 1, kMaxU32))
            return;
        ReadInto(row, kTable, "user_id", entry->UserKey, 0, kMaxU32);
        ReadInto(row, kTable, "mech_id", entry->MechanicKey, 0, kMaxU32);
        ReadInto(row, kTable, "section_id", entry->SectionKey, 0, kMaxU32);
        // Flags are read as integers; any non-zero value counts as true.
        entry->Licensed = row.value("is_licenced").toInt() != 0;
        entry->LicenceCode = row.value("lic_code").toString();
        entry->LicenceAddOn = row.value("lic_add_on").toString();
        entry->LicenceCountryCode = row.value("lic_country_code").toString();
        entry->Licenser = row.value("lic_licenser").toString();
        ReadInto(row, kTable, "pilot_nr", entry->ParticipantNumber, 0, kMaxU32);
        const char* const frequencies[] = {"frequency_1", "frequency_2", "frequency_3", "frequency_4"};
        for (size_t i = 0; i < 4; ++i)
            ReadInto(row, kTable, frequencies[i], entry->Frequencies[i], 0, kMaxU32);
        // ActiveFrequency is a quint8, hence the 0..255 bound: a larger stored value is refused
        // instead of being truncated.
        ReadInto(row, kTable, "active_frequency", entry->ActiveFrequency, 0, 255);
        entry->Transponder1 = row.value("transponder_id1").toString();
        entry->Transponder2 = row.value("transponder_id2").toString();
        entry->Transponder3 = row.value("transponder_id3").toString();
        entry->Transponder4 = row.value("transponder_id4").toString();
        entry->TempTransponder = row.value("temp_transponder").toString();
        entry->Model = row.value("model").toString();
        entry->Engine = row.value("engine").toString();
        entry->Body = row.value("body").toString();
        entry->Tyres = row.value("tyres").toString();
        entry->Radio = row.value("radio").toString();
        entry->Battery = row.value("battery").toString();
        entry->Sponsor = row.value("sponsor").toString();
        entry->PersonalGoal1 = row.value("personal_goal1").toString();
        entry->PersonalGoal2 = row.value("personal_goal2").toString();
        ReadInto(row, kTable, "skill", entry->Skill, std::numeric_limits<qint32>::min(),
                 std::numeric_limits<qint32>::max());
        // SetPictureFile keeps only the file name and derives the picture path from it.
        entry->SetPictureFile(row.value("picture_file").toString());
        entry->Locked = row.value("locked").toInt() != 0;
        entry->SetPictureType(row.value("picture_type").toString());
        // bind runs before Add, so it sees the entry fully read but not yet in the list.
        if (bind)
            bind(entry.get());
        // The list only refers to its items, so ownership leaves the unique_ptr here; the loaded
        // entries must be freed elsewhere.
        Add(entry.release());
    });
}
