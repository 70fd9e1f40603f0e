#include "KVX_UserList.h"

#include <QSqlRecord>
#include <limits>

void TKVX_UserList::Sort() {
    SortByText([](const TKVX_User& user) { return user.FullName(); });
}

void TKVX_UserList::ResetAllStates() {
    for (TKVX_User* user : *this)
        if (user)
            user->SetPresence(0);
}

namespace {
// The integer of a column when it lies within min..max; nullopt (logged) otherwise.
std::optional<qint64> Ranged(TdmFFClient* client, const QSqlRecord& row, const char* column, qint64 min, qint64 max) {
    const QVariant value = row.value(column);
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (ok && number >= min && number <= max)
        return number;
    client->LogError(QString("users row %1: %2 value \"%3\" out of range, skipped")
                         .arg(row.value("key").toString(), column, value.toString()));
    return std::nullopt;
}
} // namespace

bool TKVX_UserList::LoadFromDatabase() {
    TdmFFClient* client = TBaseObject::Client();
    if (!client || !client->Connected())
        return false;
    const bool ok = client->ForEachRow(TKVX_User::kTable, [&](const QSqlRecord& row) {
        const auto key = Ranged(client, row, "key", 1, std::numeric_limits<quint32>::max());
        if (!key)
            return;
        auto* user = new TKVX_User;
        user->Key = quint32(*key);
        user->LastName = row.value("last_name").toString();
        user->FirstName = row.value("first_name").toString();
        user->StreetNr = row.value("address_street_nr").toString();
        user->ZipCode = row.value("address_zip_code").toString();
        user->Location = row.value("address_location").toString();
        user->Country = row.value("address_country").toString();
        user->Phone = row.value("phone").toString();
        user->Email = row.value("email").toString();
        user->Birthday = row.value("birthday").toDateTime();
        if (const auto block = Ranged(client, row, "block_nr", 0, 65535))
            user->BlockNr = quint16(*block);
        if (const auto validity = Ranged(client, row, "validity", 0, 65535))
            user->Validity = quint16(*validity);
        if (const auto club = Ranged(client, row, "club_id", 0, std::numeric_limits<quint32>::max()))
            user->ClubId = quint32(*club);
        user->IssueDate = row.value("issue_date").toDateTime();
        user->Exhibitor = row.value("exhibitor").toString();
        user->SetPictureFile(row.value("picture_file").toString());
        user->Locked = row.value("locked").toBool();
        user->SetPictureTypeFromExt(row.value("picture_type").toString());
        Add(user);
    });
    Sort();
    return ok;
}
