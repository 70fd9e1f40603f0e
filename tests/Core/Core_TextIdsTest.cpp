/*
 * Checks the text-id header against the shipped language files and config files. HeaderConstants
 * parses the header source with a regular expression so that every constant can be looped over by
 * name. The tests then load each language file with TCore_LanguageManager and check three things:
 * every id has non-empty text, translations carry the same printf directives as English, and ids
 * referenced by shipped ini files exist. Paths come from build-time macros for the source and
 * distribution folders.
 */
#include "Core_TextIds.h"
#include "Core_LanguageManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

namespace {

// Every "constexpr int kName = id;" of the text-id header.
std::map<QString, int> HeaderConstants() {
    // The header is read from the source tree as text, so constants added to it are picked up
    // without listing them here.
    QFile header(QStringLiteral(QUENDRA_SOURCE_DIR "/Src/Core/Core_TextIds.h"));
    EXPECT_TRUE(header.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(header.readAll());
    std::map<QString, int> constants;
    // Values are captured as words and parsed with base 0, so both decimal and 0x-prefixed hex
    // constants are read; a word that does not parse becomes 0.
    const QRegularExpression re(QStringLiteral(R"(constexpr\s+int\s+(k\w+)\s*=\s*(\w+)\s*;)"));
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        constants[m.captured(1)] = m.captured(2).toInt(nullptr, 0);
    }
    return constants;
}

// The printf directives of a text, in order ("%s", "%d", ...), ignoring "%%".
QStringList Directives(const QString& text) {
    QStringList found;
    // Flags, width, precision and a letter make one directive, so %-5.2f is a single token. %%
    // also matches but is dropped.
    const QRegularExpression re(QStringLiteral(R"(%[-+ 0#]*\d*(?:\.\d+)?[a-zA-Z%])"));
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QString d = it.next().captured(0);
        if (d != QLatin1String("%%"))
            found << d;
    }
    return found;
}

// Every test loops over these four files, so a new shipped language has to be added here.
const char* const kLanguages[] = {"English", "German", "Italian", "French"};

} // namespace

TEST(TextIdsTest, HeaderIsReadAndMatchesTheCompiledConstants) {
    const auto constants = HeaderConstants();
    // The lower bound guards against the regex silently matching nothing, and the three spot
    // checks tie parsed values to the compiled ones.
    ASSERT_GT(constants.size(), 300u);
    EXPECT_EQ(constants.at("kButtonOk"), TextId::kButtonOk);
    EXPECT_EQ(constants.at("kLanguageFrench"), TextId::kLanguageFrench);
    EXPECT_EQ(constants.at("kMessageTitleError"), TextId::kMessageTitleError);
}

TEST(TextIdsTest, EveryConstantHasATextInEveryShippedLanguage) {
    const auto constants = HeaderConstants();
    for (const char* language : kLanguages) {
        QStringList notices;
        // Both callbacks collect load notices, and any notice fails the language.
        TCore_LanguageManager table({[&](const QString& m) { notices << m; }, [&](const QString& l) { notices << l; }});
        ASSERT_TRUE(table.LoadFromFile(QStringLiteral(QUENDRA_DIST_DIR "/Languages/Language_%1.lng").arg(language)))
            << language;
        EXPECT_TRUE(notices.isEmpty()) << language << ": " << notices.join(" / ").toStdString();
        for (const auto& [name, id] : constants) {
            EXPECT_TRUE(table.HasText(id)) << language << " has no text for " << name.toStdString();
            EXPECT_FALSE(table.GetText(id).trimmed().isEmpty())
                << language << ": empty text for " << name.toStdString();
        }
    }
}

TEST(TextIdsTest, TranslationsTakeTheSameFormatArgumentsAsEnglish) {
    TCore_LanguageManager english;
    ASSERT_TRUE(english.LoadFromFile(QStringLiteral(QUENDRA_DIST_DIR "/Languages/Language_English.lng")));
    for (const char* language : kLanguages) {
        TCore_LanguageManager table;
        ASSERT_TRUE(table.LoadFromFile(QStringLiteral(QUENDRA_DIST_DIR "/Languages/Language_%1.lng").arg(language)));
        // Equal counts let the loop walk the English entries by index and look each id up in the
        // translation.
        ASSERT_EQ(table.Count(), english.Count()) << language;
        for (int i = 0; i < english.Count(); ++i) {
            const int id = english.Entry(i).Id;
            // Order matters because format arguments are positional.
            EXPECT_EQ(Directives(table.GetText(id)), Directives(english.GetText(id))) << language << " id " << id;
        }
    }
}

TEST(TextIdsTest, TextKeysOfTheShippedSettingsHaveTexts) {
    TCore_LanguageManager english;
    ASSERT_TRUE(english.LoadFromFile(QStringLiteral(QUENDRA_DIST_DIR "/Languages/Language_English.lng")));
    const auto options = QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption;
    // Multiline and case-insensitive matching finds each key line, in any case, anywhere in the
    // file.
    const QRegularExpression textKey(QStringLiteral(R"(^\s*TextKey\s*=\s*(\d+)\s*$)"), options);
    const QRegularExpression helpTopic(QStringLiteral(R"(^\s*Description\s*=\s*(\d+)\s*$)"), options);
    int checked = 0;
    QDirIterator files(QStringLiteral(QUENDRA_DIST_DIR "/Config"), {"*.ini"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Latin-1 is enough here, since only ASCII digits are matched.
        const QString text = QString::fromLatin1(file.readAll());
        for (auto it = textKey.globalMatch(text); it.hasNext(); ++checked) {
            const int id = it.next().captured(1).toInt();
            // Id 0 stands for no text and is allowed.
            EXPECT_TRUE(id == 0 || english.HasText(id)) << path.toStdString() << ": TextKey " << id;
        }
        // Help topics are captioned by the text Description + 0x4FFF.
        if (path.endsWith("help.ini", Qt::CaseInsensitive))
            for (auto it = helpTopic.globalMatch(text); it.hasNext(); ++checked) {
                const int id = it.next().captured(1).toInt() + 0x4FFF;
                EXPECT_TRUE(english.HasText(id)) << path.toStdString() << ": help topic text " << id;
            }
    }
    // Guards against a missing folder or patterns that match nothing, either of which would
    // otherwise pass without checking anything.
    EXPECT_GT(checked, 0);
}
