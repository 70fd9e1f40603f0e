// The event data: Ok writes the names into the race configuration file, Cancel writes nothing.
#include "Flow_EventAdministration.h"

#include "Core.h"
#include "Core_RaceConfig.h"
#include "DatabaseFixture.h"
#include "GUI_EventAdministration.h"
#include "Platform_IniFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {
// Writes known names to disk and installs that configuration in the core before running the flow,
// so each test starts from "Old Host" and "Old Track" both in memory and in the file. ShowError is
// replaced to collect messages instead of showing them.
struct TEventData {
    TEventData() {
        auto config = std::make_unique<TCore_RaceConfig>();
        config->LoadFromFile(db.Folder().File("Config/Race/RaceConfig.ini"));
        config->HostName = "Old Host";
        config->TrackName = "Old Track";
        // Save must succeed here, or the old names would not be in the file the tests compare
        // against.
        EXPECT_TRUE(config->Save());
        // Ownership passes to the core object, and Config() reads the configuration back from
        // there.
        db.CoreObject().SetRaceConfig(std::move(config));
        flow.ShowError = [this](const QString& text) { errors << text; };
        flow.Execute();
    }
    TCore_RaceConfig& Config() const { return *db.CoreObject().RaceConfig(); }
    QString Stored(const char* key) {
        TIniFile ini(db.Folder().File("Config/Race/RaceConfig.ini"));
        // "missing" tells an absent key apart from an empty stored name, which the second case
        // writes.
        return ini.ReadString("ReportData", key, "missing");
    }

    TDatabaseFixture db;
    TFlow_EventAdministration flow;
    QStringList errors;
};
} // namespace

TEST(Flow_EventAdministrationTest, ShowsTheNamesAndOkStoresThemAsTypedWithTheRestOfTheFile) {
    struct Case {
        const char* Host;
        const char* Track;
    };
    // The second case stores empty names, checking that empty text is written and read back as
    // empty.
    const Case cases[] = {{"RC Club Nord", "Pista <1> & Co"}, {"", ""}};
    for (const Case& c : cases) {
        TEventData fx;
        EXPECT_EQ(fx.flow.Form()->edtHostName->text(), "Old Host");
        EXPECT_EQ(fx.flow.Form()->edtTrackName->text(), "Old Track");
        EXPECT_TRUE(fx.flow.Form()->btnOk->isEnabled());
        // RaceTime changes only in memory. After OK the reloaded file holds 480, so OK saves the
        // whole configuration and not just the two names.
        fx.Config().RaceTime = 480; // held in memory only so far
        fx.flow.Form()->edtHostName->setText(c.Host);
        fx.flow.Form()->edtTrackName->setText(c.Track);
        EXPECT_TRUE(fx.flow.OkClick());
        EXPECT_EQ(fx.Stored("HostName"), c.Host);
        EXPECT_EQ(fx.Stored("TrackName"), c.Track);
        EXPECT_EQ(fx.Config().HostName, c.Host);
        TCore_RaceConfig reloaded;
        reloaded.LoadFromFile(fx.db.Folder().File("Config/Race/RaceConfig.ini"));
        EXPECT_EQ(reloaded.RaceTime, 480u);
        EXPECT_TRUE(fx.errors.isEmpty());
    }
}

TEST(Flow_EventAdministrationTest, CancelAndClosingLeaveTheFileUnchanged) {
    // Closing the form and clicking Cancel must each leave the file bytes and the in-memory host
    // name unchanged.
    for (bool byClose : {false, true}) {
        TEventData fx;
        const QByteArray before = ReadAll(fx.db.Folder().File("Config/Race/RaceConfig.ini"));
        fx.flow.Form()->edtHostName->setText("Changed");
        if (byClose)
            fx.flow.Form()->close();
        else
            fx.flow.Form()->btnCancel->click();
        EXPECT_EQ(ReadAll(fx.db.Folder().File("Config/Race/RaceConfig.ini")), before);
        EXPECT_EQ(fx.Config().HostName, "Old Host");
    }
}

TEST(Flow_EventAdministrationTest, AFailedWriteIsToldAndMemoryKeepsTheStoredNames) {
    TEventData fx;
    // A folder in the place of the file: the write cannot succeed.
    const QString file = fx.db.Folder().File("Config/Race/RaceConfig.ini");
    // A directory in place of the file makes the write fail.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    fx.flow.Form()->edtHostName->setText("New Host");
    // OK fails and reports exactly one error. Memory keeps the old name while the edit keeps the
    // typed one, so the user can try again.
    EXPECT_FALSE(fx.flow.OkClick());
    EXPECT_EQ(fx.errors.size(), 1);
    EXPECT_EQ(fx.Config().HostName, "Old Host");
    EXPECT_EQ(fx.flow.Form()->edtHostName->text(), "New Host");
}

TEST(Flow_EventAdministrationTest, NamesTheFileCannotHoldAreRefusedWithTheCharactersAndNothingIsStored) {
    struct Case {
        QString Host;
        QString Track;
        QString Named; // the characters the message must list
    };
    // Each case puts characters into the names that the file cannot hold. The message must name
    // the file and list those characters, and neither the file nor memory may change.
    const Case cases[] = {
        {QStringLiteral("Łódź ✓"), QStringLiteral("Track"), QStringLiteral("Ł ź ✓")},
        {QStringLiteral("Host"), QStringLiteral("Pista 🏁 Nord"), QStringLiteral("🏁")},
        {QStringLiteral("Ωmega"), QStringLiteral("Ωmega"), QStringLiteral("Ω")},
    };
    for (const Case& c : cases) {
        TEventData fx;
        const QByteArray before = ReadAll(fx.db.Folder().File("Config/Race/RaceConfig.ini"));
        fx.flow.Form()->edtHostName->setText(c.Host);
        fx.flow.Form()->edtTrackName->setText(c.Track);
        EXPECT_FALSE(fx.flow.OkClick()) << c.Host.toStdString();
        ASSERT_EQ(fx.errors.size(), 1) << c.Host.toStdString();
        EXPECT_TRUE(fx.errors[0].contains("RaceConfig.ini")) << fx.errors[0].toStdString();
        EXPECT_TRUE(fx.errors[0].contains(c.Named)) << fx.errors[0].toStdString();
        EXPECT_EQ(ReadAll(fx.db.Folder().File("Config/Race/RaceConfig.ini")), before);
        EXPECT_EQ(fx.Config().HostName, "Old Host");
        EXPECT_EQ(fx.Config().TrackName, "Old Track");
        // The window stays open with the typed names, to be corrected.
        EXPECT_EQ(fx.flow.Form()->edtHostName->text(), c.Host);
    }
}

TEST(Flow_EventAdministrationTest, NamesOfTheCodePageAreStoredWhole) {
    TEventData fx;
    // These characters can all be held by the file, so they are stored and read back unchanged
    // with no error.
    const QString host = QStringLiteral("Müller & Söhne – € 5 “Œuvre”");
    fx.flow.Form()->edtHostName->setText(host);
    fx.flow.Form()->edtTrackName->setText(QStringLiteral("Piste Château"));
    EXPECT_TRUE(fx.flow.OkClick());
    EXPECT_TRUE(fx.errors.isEmpty());
    EXPECT_EQ(fx.Stored("HostName"), host);
    EXPECT_EQ(fx.Stored("TrackName"), QStringLiteral("Piste Château"));
}
