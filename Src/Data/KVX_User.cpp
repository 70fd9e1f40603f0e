/*
 * Holds one person's stored fields plus presence state kept in memory, and maps the stored fields
 * to the "users" columns. Insert and Update send the same Columns list, in which the picture type
 * goes as its text. Presence changes stamp times from TClock. FullName caches its text against the
 * names it was built from.
 */
#include "KVX_User.h"

#include "Platform_Clock.h"
#include "Platform_ProgramFolder.h"

TKVX_User::TKVX_User() {
    Clear();
}

void TKVX_User::Clear() {
    PresenceState = 0;
    Validity = 365;
    Exhibitor.clear();
    PictureFile.clear();
    PresentSince = QDateTime();
    AbsentSince = QDateTime();
    PresenceMark = false;
}

QString TKVX_User::FullName() const {
    // The text is rebuilt when it was never built (null) or when either name differs from the
    // saved copies, which catches direct writes to the public name fields.
    if (FFullName.isNull() || FFullLast != LastName || FFullFirst != FirstName) {
        FFullLast = LastName;
        FFullFirst = FirstName;
        // Example: LastName "A" and FirstName "B" give "A B"; two empty names give " ", which is
        // not null and so is cached too.
        FFullName = LastName + ' ' + FirstName;
    }
    return FFullName;
}

void TKVX_User::SetPictureFile(const QString& fileName) {
    SetPictureFile(fileName, TProgramFolder::File("Images/"));
}

void TKVX_User::SetPictureFile(const QString& fileName, const QString& imagesFolder) {
    // Separators are mapped first so that the last '/' finds the file name; with no '/',
    // lastIndexOf gives -1 and mid(0) keeps the whole text.
    const QString path = TProgramFolder::MapSeparators(fileName);
    PictureFile = path.mid(path.lastIndexOf('/') + 1);
    PicturePath = imagesFolder + PictureFile;
}

void TKVX_User::SetPictureTypeFromExt(const QString& text) {
    const QString upper = text.toUpper();
    if (upper == "JPG")
        PictureType = 1;
    else if (upper == "BMP")
        PictureType = 0;
    else if (upper == "GIF")
        PictureType = 2;
}

QString TKVX_User::PictureTypeText() const {
    switch (PictureType) {
    case 0:
        return "BMP";
    case 1:
        return "JPG";
    case 2:
        return "GIF";
    default:
        return {};
    }
}

void TKVX_User::SetPresence(quint8 state) {
    PresenceState = state;
    if (state == 0) {
        AbsentSince = TClock::Current().Now();
    } else if (state == 1) {
        // Only state 1 clears the mark; state 0 leaves it as it is.
        PresentSince = TClock::Current().Now();
        PresenceMark = false;
    }
}

TDbColumns TKVX_User::Columns() const {
    return {{"last_name", LastName},
            {"first_name", FirstName},
            {"address_street_nr", StreetNr},
            {"address_zip_code", ZipCode},
            {"address_location", Location},
            {"address_country", Country},
            {"phone", Phone},
            {"email", Email},
            {"birthday", Birthday},
            {"block_nr", BlockNr},
            {"club_id", ClubId},
            {"issue_date", IssueDate},
            {"validity", Validity},
            {"exhibitor", Exhibitor},
            {"locked", Locked},
            {"picture_file", PictureFile},
            {"picture_type", PictureTypeText()}};
}

quint32 TKVX_User::Insert() {
    return InsertRow(kTable, Columns());
}

bool TKVX_User::Update() {
    return UpdateRow(kTable, Columns());
}

bool TKVX_User::Delete() {
    return DeleteRow(kTable);
}

bool TKVX_User::ReadKeyByFKey() {
    return TBaseObject::ReadKeyByFKey(kTable);
}
