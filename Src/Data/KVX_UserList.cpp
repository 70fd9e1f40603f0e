/*
 * Loads the persons from the users table and keeps the list ordered by full name. LoadFromDatabase
 * walks the rows through the client and reads the column positions once, from the first row. It
 * builds one person per row that has a usable key, appends it, and sorts the whole list once at
 * the end. Integer columns pass through Ranged, which logs each bad value against the row's key;
 * date columns pass through DateTime.
 */
#include "KVX_UserList.h"

#include "Platform_ProgramFolder.h"

#include <QSqlRecord>
#include <limits>

void TKVX_UserList::Sort() {
    SortByText([](const TKVX_User& user) { return user.FullName(); });
}

void TKVX_UserList::ResetAllStates() {
    // Null entries are passed over; every other person gets presence 0.
    for (TKVX_User* user : *this)
        if (user)
            user->SetPresence(0);
}

namespace {
// Column positions of "users", taken from the first row.
struct TUserColumns {
    // indexOf gives -1 for a name the row lacks, so that position stays -1 and the column reads as
    // an invalid QVariant.
    explicit TUserColumns(const QSqlRecord& row)
        : Key(row.indexOf("key")), LastName(row.indexOf("last_name")), FirstName(row.indexOf("first_name")),
          StreetNr(row.indexOf("address_street_nr")), ZipCode(row.indexOf("address_zip_code")),
          Location(row.indexOf("address_location")), Country(row.indexOf("address_country")),
          Phone(row.indexOf("phone")), Email(row.indexOf("email")), Birthday(row.indexOf("birthday")),
          BlockNr(row.indexOf("block_nr")), Validity(row.indexOf("validity")), ClubId(row.indexOf("club_id")),
          IssueDate(row.indexOf("issue_date")), Exhibitor(row.indexOf("exhibitor")),
          PictureFile(row.indexOf("picture_file")), Locked(row.indexOf("locked")),
          PictureType(row.indexOf("picture_type")) {}
    int Key, LastName, FirstName, StreetNr, ZipCode, Location, Country, Phone, Email, Birthday, BlockNr, Validity,
        ClubId, IssueDate, Exhibitor, PictureFile, Locked, PictureType;
};

// The integer of a column when it lies within min..max; nullopt (logged) otherwise.
std::optional<qint64> Ranged(TdmFFClient* client, const QSqlRecord& row, int keyColumn, int column, qint64 min,
                             qint64 max) {
    const QVariant value = row.value(column);
    // A null column yields nullopt without a log line, so an empty block number quietly keeps its
    // default.
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    // Both bounds are inclusive: with min 1 a key of 0 fails. A text that does not convert sets ok
    // to false and fails too.
    if (ok && number >= min && number <= max)
        return number;
    client->LogError(QString("users row %1: %2 value \"%3\" out of range, skipped")
                         .arg(row.value(keyColumn).toString(), row.fieldName(column), value.toString()));
    return std::nullopt;
}

// A date-time column; stored as ISO text.
QDateTime DateTime(const QSqlRecord& row, int column) {
    const QVariant value = row.value(column);
    // A null column gives an invalid QDateTime, and so does text that is not ISO with
    // milliseconds.
    return value.isNull() ? QDateTime() : QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}
} // namespace

bool TKVX_UserList::LoadFromDatabase() {
    TdmFFClient* client = TBaseObject::Client();
    // Without a connected client nothing is read and the list stays as it was.
    if (!client || !client->Connected())
        return false;
    constexpr qint64 kMaxKey = std::numeric_limits<quint32>::max();
    std::optional<TUserColumns> c;
    const QString imagesFolder = TProgramFolder::File("Images/");
    const bool ok = client->ForEachRow(TKVX_User::kTable, [&](const QSqlRecord& row) {
        // Positions come from the first row only, and every later row is read with them.
        if (!c)
            c.emplace(row);
        // The key is checked against its own column, so the log line names the bad key itself. A
        // row without a key in 1..4294967295 is skipped before any person is made.
        const auto key = Ranged(client, row, c->Key, c->Key, 1, kMaxKey);
        if (!key)
            return;
        auto* user = new TKVX_User;
        user->Key = quint32(*key);
        user->LastName = row.value(c->LastName).toString();
        user->FirstName = row.value(c->FirstName).toString();
        user->StreetNr = row.value(c->StreetNr).toString();
        user->ZipCode = row.value(c->ZipCode).toString();
        user->Location = row.value(c->Location).toString();
        user->Country = row.value(c->Country).toString();
        user->Phone = row.value(c->Phone).toString();
        user->Email = row.value(c->Email).toString();
        user->Birthday = DateTime(row, c->Birthday);
        if (const auto block = Ranged(client, row, c->Key, c->BlockNr, 0, 65535))
            user->BlockNr = quint16(*block);
        if (const auto validity = Ranged(client, row, c->Key, c->Validity, 0, 65535))
            user->Validity = quint16(*validity);
        if (const auto club = Ranged(client, row, c->Key, c->ClubId, 0, kMaxKey))
            user->ClubId = quint32(*club);
        user->IssueDate = DateTime(row, c->IssueDate);
        user->Exhibitor = row.value(c->Exhibitor).toString();
        user->SetPictureFile(row.value(c->PictureFile).toString(), imagesFolder);
        user->Locked = row.value(c->Locked).toBool();
        user->SetPictureTypeFromExt(row.value(c->PictureType).toString());
        Add(user);
    });
    Sort();
    return ok;
}
