#pragma once
// One person (driver or mechanic), one row of the table "users". The presence fields live in
// memory only. Threads: window thread only.

#include "BaseObject.h"

#include <QDateTime>
#include <QString>

class TKVX_User : public TBaseObject {
public:
    static constexpr const char* kTable = "users";

    TKVX_User();

    // Presence state 0, validity 365, exhibitor and picture file empty, presence times and
    // mark cleared. Names, address, dates, block, club and picture type are kept.
    void Clear() override;
    void Reset() override { Clear(); }
    bool Update() override;
    quint32 Insert() override;
    bool Delete() override;
    bool ReadKeyByFKey();

    // "last first". The grid asks for it every refresh: the text is kept while the names stay.
    QString FullName() const;
    // Keeps the file-name part; the path becomes program folder + "Images/" + that name.
    void SetPictureFile(const QString& fileName);
    // The same with the images folder given (with a trailing "/").
    void SetPictureFile(const QString& fileName, const QString& imagesFolder);
    // "JPG" 1, "BMP" 0, "GIF" 2, compared in upper case; another text changes nothing.
    void SetPictureTypeFromExt(const QString& text);
    // "BMP", "JPG", "GIF" for 0, 1, 2; empty for another type.
    QString PictureTypeText() const;
    // 0 absent (absent since := now), 1 present (present since := now, mark cleared);
    // any other state is only stored.
    void SetPresence(quint8 state);

    QString LastName;
    QString FirstName;
    QString StreetNr;
    QString ZipCode;
    QString Location;
    QString Country;
    QString Phone;
    QString Email;
    QDateTime Birthday;
    quint16 BlockNr = 0;
    quint32 ClubId = 0;
    QDateTime IssueDate;
    quint16 Validity = 0; // days
    QString Exhibitor;
    quint8 PictureType = 0; // 0 BMP, 1 JPG, 2 GIF
    QString PictureFile;
    QString PicturePath;       // not stored
    quint8 PresenceState = 0;  // not stored: 0 absent, 1 present
    QDateTime PresentSince;    // not stored
    QDateTime AbsentSince;     // not stored
    bool PresenceMark = false; // not stored

private:
    TDbColumns Columns() const;

    mutable QString FFullName; // built from FFullLast and FFullFirst
    mutable QString FFullLast;
    mutable QString FFullFirst;
};
