/*
 * Checks TKVX_User and TKVX_UserList against the users table: every column surviving insert and
 * load, bad columns or keys in one row being skipped with a line in the engine's event log, load
 * order by full name, picture type texts, update and delete, presence times under a fake clock,
 * Reset, and FullName following name changes. The fixture installs a fake clock for each test
 * before opening the database. Log reads the event log file back. Tests release list items with
 * FreeAll before they end.
 */
#include "DatabaseFixture.h"
#include "FlashFiler_DataModule.h"
#include "FlashFiler_EngineManager.h"
#include "KVX_UserList.h"
#include "Platform_FakeClock.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
class KVX_UserTest : public ::testing::Test {
protected:
    TFakeClock Clock;
    // Scope takes Clock by reference, so Clock must be declared above it. Members are built in
    // declaration order and destroyed in reverse, so the scope ends before the clock does, and Db
    // is opened with the fake clock already in place.
    TClockScope Scope{Clock};
    TDatabaseFixture Db;

    QByteArray Log() const {
        QFile log(Db.Engine().EventLogFile());
        // An event log that cannot be opened reads as empty, so a contains check then fails
        // instead of throwing.
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }
};

// Returns a bare heap object; callers either wrap it in a unique_ptr or add it to a list that they
// FreeAll.
TKVX_User* NewUser(const QString& last, const QString& first) {
    auto* user = new TKVX_User;
    user->LastName = last;
    user->FirstName = first;
    return user;
}
} // namespace

TEST_F(KVX_UserTest, EveryColumnSurvivesInsertAndLoad) {
    TKVX_User user;
    user.LastName = "Müller";
    user.FirstName = "Jürgen";
    user.StreetNr = "Hauptstr. 5";
    user.ZipCode = "80331";
    user.Location = "München";
    user.Country = "D";
    user.Phone = "089 1234";
    user.Email = "j@example.org";
    // 29 February checks that a leap day survives the round trip.
    user.Birthday = QDateTime(QDate(1980, 2, 29), QTime(0, 0));
    // 65535 is the top of the 16-bit range, and 4000000000 lies above the signed 32-bit maximum of
    // 2147483647 but below 2^32. Both must come back unchanged.
    user.BlockNr = 65535;
    user.ClubId = 4000000000u;
    user.IssueDate = QDateTime(QDate(2025, 1, 15), QTime(0, 0));
    user.Validity = 730;
    user.Exhibitor = "DMC";
    user.Locked = true;
    // Given a full Windows path, the loaded record keeps only the file name "jm.gif", and
    // PicturePath is rebuilt under the database folder's Images directory.
    user.SetPictureFile("C:\\pics\\jm.gif");
    user.PictureType = 2;
    ASSERT_EQ(user.Insert(), 1u);

    TKVX_UserList list;
    ASSERT_TRUE(list.LoadFromDatabase());
    ASSERT_EQ(list.Count(), 1);
    const TKVX_User& loaded = *list.GetItem(0);
    EXPECT_EQ(loaded.Key, 1u);
    EXPECT_EQ(loaded.FKey, 0); // the stamp is not loaded
    EXPECT_EQ(loaded.FullName(), "Müller Jürgen");
    EXPECT_EQ(loaded.StreetNr, user.StreetNr);
    EXPECT_EQ(loaded.ZipCode, user.ZipCode);
    EXPECT_EQ(loaded.Location, user.Location);
    EXPECT_EQ(loaded.Country, user.Country);
    EXPECT_EQ(loaded.Phone, user.Phone);
    EXPECT_EQ(loaded.Email, user.Email);
    EXPECT_EQ(loaded.Birthday, user.Birthday);
    EXPECT_EQ(loaded.BlockNr, 65535);
    EXPECT_EQ(loaded.ClubId, 4000000000u);
    EXPECT_EQ(loaded.IssueDate, user.IssueDate);
    EXPECT_EQ(loaded.Validity, 730);
    EXPECT_EQ(loaded.Exhibitor, "DMC");
    EXPECT_TRUE(loaded.Locked);
    EXPECT_EQ(loaded.PictureFile, "jm.gif");
    EXPECT_EQ(loaded.PicturePath, Db.Folder().File("Images/jm.gif"));
    EXPECT_EQ(loaded.PictureType, 2);
    list.FreeAll();
}

TEST_F(KVX_UserTest, OutOfRangeValueInOneRowIsSkippedAndLoggedTheRestLoads) {
    struct Case {
        const char* column;
        qint64 value;
    };
    // Each value lies outside its column's range: block_nr above 65535, validity outside 0 to
    // 65535, and club_id above 4294967295. Each case writes three users with keys 1 to 3, then a
    // raw UPDATE puts the bad value into row 2.
    const Case cases[] = {{"block_nr", 70000}, {"validity", 65536}, {"validity", -1}, {"club_id", 5000000000LL}};
    for (const Case& c : cases) {
        TDatabaseFixture db;
        TKVX_User first;
        first.LastName = "A";
        first.Insert();
        TKVX_User bad;
        bad.LastName = "B";
        bad.BlockNr = 3;
        bad.Insert();
        TKVX_User last;
        last.LastName = "C";
        last.Insert();
        ASSERT_TRUE(db.Client().ExecSql(QString("UPDATE users SET %1 = ? WHERE key = 2").arg(c.column), {c.value}));

        TKVX_UserList list;
        EXPECT_TRUE(list.LoadFromDatabase()) << c.column;
        ASSERT_EQ(list.Count(), 3) << c.column;
        const TKVX_User* loaded = list.FindByKey(2);
        ASSERT_NE(loaded, nullptr);
        const QString column = c.column;
        // Row 2 still loads, so only the bad column is skipped. That column falls back to its
        // default (BlockNr 0, Validity 365, ClubId 0), while the good BlockNr of 3 is kept in the
        // other cases.
        EXPECT_EQ(loaded->BlockNr, column == "block_nr" ? 0 : 3) << c.column;
        EXPECT_EQ(loaded->Validity, 365) << c.column;
        EXPECT_EQ(loaded->ClubId, 0u) << c.column;
        QFile log(db.Engine().EventLogFile());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        // The log line names the row key and the column, as "users row 2: validity".
        EXPECT_TRUE(log.readAll().contains(QByteArray("users row 2: ") + c.column)) << c.column;
        list.FreeAll();
    }
}

TEST_F(KVX_UserTest, RowWithBadKeyIsSkipped) {
    // The raw insert bypasses TKVX_User to store key -4. Unlike a bad column, a bad key drops the
    // whole row, which is logged as "users row -4: key".
    ASSERT_TRUE(Db.Client().ExecSql("INSERT INTO users (key, last_name) VALUES (-4, 'neg')"));
    TKVX_User good;
    good.LastName = "good";
    good.Insert();
    TKVX_UserList list;
    EXPECT_TRUE(list.LoadFromDatabase());
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0)->LastName, "good");
    EXPECT_TRUE(Log().contains("users row -4: key"));
    list.FreeAll();
}

TEST_F(KVX_UserTest, LoadSortsByFullNameAsTheLanguageSorts) {
    for (auto [last, first] : {std::pair{"mayer", "Tom"}, {"Smith", "Zoe"}, {"Zeller", "Al"}, {"Smith", "Anna"},
                               {"Öztürk", "Can"}, {"Zimmermann", "Eva"}}) {
        std::unique_ptr<TKVX_User> user(NewUser(last, first));
        user->Insert();
    }
    TKVX_UserList list;
    ASSERT_TRUE(list.LoadFromDatabase());
    QStringList names;
    for (const TKVX_User* user : list)
        names << user->FullName();
    // Byte order would put "Smith" before "mayer" and "Öztürk" last. The expected order ignores
    // case and sorts Ö alongside O.
    EXPECT_EQ(names, QStringList({"mayer Tom", "Öztürk Can", "Smith Anna", "Smith Zoe", "Zeller Al", "Zimmermann Eva"}));
    list.FreeAll();
}

TEST_F(KVX_UserTest, PictureTypeTexts) {
    struct Case {
        const char* stored;
        quint8 type;
        const char* written;
    };
    // The extension is matched without regard to case: jpg gives 1 (JPG) and gif gives 2 (GIF).
    // Anything else, including bmp, png and empty, gives 0, which is written as BMP.
    const Case cases[] = {{"jpg", 1, "JPG"}, {"GIF", 2, "GIF"}, {"bmp", 0, "BMP"}, {"png", 0, "BMP"}, {"", 0, "BMP"}};
    for (const Case& c : cases) {
        TKVX_User user;
        user.SetPictureTypeFromExt(c.stored);
        EXPECT_EQ(user.PictureType, c.type) << c.stored;
        EXPECT_EQ(user.PictureTypeText(), c.written) << c.stored;
    }
    TKVX_User other;
    other.PictureType = 7;
    // A type outside 0 to 2 has no text.
    EXPECT_EQ(other.PictureTypeText(), "");
}

TEST_F(KVX_UserTest, UpdateRewritesRowAndDeleteRemovesIt) {
    TKVX_User user;
    user.LastName = "Old";
    user.Insert();
    user.LastName = "New";
    user.Validity = 10;
    EXPECT_TRUE(user.Update());
    EXPECT_EQ(Db.Scalar("SELECT last_name FROM users WHERE key = 1").toString(), "New");
    EXPECT_EQ(Db.Scalar("SELECT validity FROM users WHERE key = 1").toInt(), 10);
    EXPECT_TRUE(user.Delete());
    EXPECT_EQ(Db.RowCount("users"), 0);
}

TEST_F(KVX_UserTest, DateChangeMakesEveryoneAbsentNow) {
    TKVX_UserList list;
    list.Add(NewUser("a", "1"));
    list.Add(NewUser("b", "2"));
    list.GetItem(0)->PresenceMark = true;
    // SetPresence(1) clears PresenceMark and stamps PresentSince with the fake clock's current
    // time.
    list.GetItem(0)->SetPresence(1);
    EXPECT_FALSE(list.GetItem(0)->PresenceMark);
    EXPECT_EQ(list.GetItem(0)->PresentSince, Clock.Now());
    // Moving the clock a minute on makes the AbsentSince set by ResetAllStates distinct from the
    // earlier PresentSince.
    Clock.Advance(60000);
    list.ResetAllStates();
    for (const TKVX_User* user : list) {
        EXPECT_EQ(user->PresenceState, 0);
        EXPECT_EQ(user->AbsentSince, Clock.Now());
    }
    list.FreeAll();
}

TEST_F(KVX_UserTest, ClearKeepsNamesAndResetsPresenceAndValidity) {
    TKVX_User user;
    EXPECT_EQ(user.Validity, 365);
    user.LastName = "X";
    user.Validity = 5;
    user.Exhibitor = "E";
    user.PresenceState = 1;
    // Reset keeps the names but clears Exhibitor and the presence state and puts Validity back to
    // its default of 365.
    user.Reset();
    EXPECT_EQ(user.LastName, "X");
    EXPECT_EQ(user.Validity, 365);
    EXPECT_EQ(user.Exhibitor, "");
    EXPECT_EQ(user.PresenceState, 0);
}

TEST(KVX_UserNameTest, FullNameFollowsEveryChangeOfTheNames) {
    TKVX_User user;
    user.LastName = "Müller";
    user.FirstName = "Jürgen";
    EXPECT_EQ(user.FullName(), "Müller Jürgen");
    EXPECT_EQ(user.FullName(), "Müller Jürgen");
    user.LastName = "Meier";
    EXPECT_EQ(user.FullName(), "Meier Jürgen");
    user.FirstName = "Jo";
    EXPECT_EQ(user.FullName(), "Meier Jo");
    // Changed in place, the same length.
    user.LastName[0] = 'W';
    // An edit in place that keeps the length must still show up in FullName.
    EXPECT_EQ(user.FullName(), "Weier Jo");
    user.LastName.clear();
    user.FirstName.clear();
    // With both names empty, the full name is the lone space between them.
    EXPECT_EQ(user.FullName(), " ");

    TKVX_User copy;
    user.LastName = "Rossi";
    EXPECT_EQ(user.FullName(), "Rossi ");
    // The copy gets its own name value: changing its FirstName must leave the original's FullName
    // as "Rossi ".
    copy = user;
    copy.FirstName = "Vale";
    EXPECT_EQ(copy.FullName(), "Rossi Vale");
    EXPECT_EQ(user.FullName(), "Rossi ");
}
