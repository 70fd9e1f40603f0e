/*
 * Keeps one parsed copy of the INI file. ReadSections parses the file and lists its sections, and
 * LoadClass builds a style class from that copy, parsing the file itself if nothing has been read
 * yet. SaveClass writes a class into a fresh parse of the disk file and, once the write succeeds,
 * keeps that parse as the copy. The section list is renewed only by ReadSections, so a class saved
 * under a new section name is not listed until ReadSections is called again.
 */
#include "StyleSheetLoader.h"

#include "Platform_IniFile.h"
#include "Platform_ProgramFolder.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStyleSheet, "quendra.report.stylesheet")

TStyleSheetLoader::TStyleSheetLoader()
    : FFileName(TProgramFolder::File(QStringLiteral("Config\\StyleSheets\\StyleSheet.ini"))) {}

TStyleSheetLoader::TStyleSheetLoader(const QString& fileName) : FFileName(fileName) {}

// Defined here rather than in the header because the unique_ptr to TIniFile needs the complete
// type where it is destroyed.
TStyleSheetLoader::~TStyleSheetLoader() = default;

int TStyleSheetLoader::ReadSections() {
    // Each call parses the file anew and replaces the copy that LoadClass reads from.
    FRead = std::make_unique<TIniFile>(FFileName);
    FSections = FRead->ReadSections();
    return int(FSections.size());
}

QString TStyleSheetLoader::SectionName(int index) const {
    // An index outside the list gives an empty name.
    return index >= 0 && index < FSections.size() ? FSections.at(index) : QString();
}

std::unique_ptr<TStyleSheet> TStyleSheetLoader::LoadClass(const QString& section) const {
    if (!FRead)
        FRead = std::make_unique<TIniFile>(FFileName);
    const TIniFile& ini = *FRead;
    auto style = std::make_unique<TStyleSheet>();
    // Missing keys fall back to a default-constructed class's values, so a section with missing
    // keys gives the same values a new TStyleSheet has.
    const TStyleSheet defaults;
    style->SectionName = section;
    style->ClassName = ini.ReadString(section, QStringLiteral("ClassName"), QString());
    style->TextKey = ini.ReadInteger(section, QStringLiteral("TextKey"), 0);
    style->Color = ini.ReadString(section, QStringLiteral("Color"), defaults.Color);
    style->FontWeight = ini.ReadInteger(section, QStringLiteral("FontWeight"), defaults.FontWeight);
    style->FontSize = ini.ReadInteger(section, QStringLiteral("FontSize"), defaults.FontSize);
    style->FontFamiliy = ini.ReadString(section, QStringLiteral("FontFamiliy"), defaults.FontFamiliy);
    style->BorderTop = ini.ReadBool(section, QStringLiteral("BorderTop"), false);
    style->BorderButtom = ini.ReadBool(section, QStringLiteral("BorderButtom"), false);
    style->BorderLeft = ini.ReadBool(section, QStringLiteral("BorderLeft"), false);
    style->BorderRight = ini.ReadBool(section, QStringLiteral("BorderRight"), false);
    style->BackgroundColor = ini.ReadString(section, QStringLiteral("BackgroundColor"), defaults.BackgroundColor);
    style->TextIdent = ini.ReadInteger(section, QStringLiteral("TextIdent"), defaults.TextIdent);
    style->LineHeight = ini.ReadInteger(section, QStringLiteral("LineHeight"), defaults.LineHeight);
    return style;
}

bool TStyleSheetLoader::SaveClass(const TStyleSheet& style) const {
    // Starts from the file as it is on the disk now, not from the cached copy, so the write keeps
    // the disk's current content for every other key and section.
    auto file = std::make_unique<TIniFile>(FFileName);
    TIniFile& ini = *file;
    const QString& s = style.SectionName;
    ini.WriteString(s, QStringLiteral("ClassName"), style.ClassName);
    ini.WriteInteger(s, QStringLiteral("TextKey"), style.TextKey);
    ini.WriteString(s, QStringLiteral("Color"), style.Color);
    ini.WriteInteger(s, QStringLiteral("FontWeight"), style.FontWeight);
    ini.WriteInteger(s, QStringLiteral("FontSize"), style.FontSize);
    ini.WriteString(s, QStringLiteral("FontFamiliy"), style.FontFamiliy);
    ini.WriteBool(s, QStringLiteral("BorderTop"), style.BorderTop);
    ini.WriteBool(s, QStringLiteral("BorderButtom"), style.BorderButtom);
    ini.WriteBool(s, QStringLiteral("BorderLeft"), style.BorderLeft);
    ini.WriteBool(s, QStringLiteral("BorderRight"), style.BorderRight);
    ini.WriteString(s, QStringLiteral("BackgroundColor"), style.BackgroundColor);
    ini.WriteInteger(s, QStringLiteral("TextIdent"), style.TextIdent);
    ini.WriteInteger(s, QStringLiteral("LineHeight"), style.LineHeight);
    if (!ini.UpdateFile()) {
        qCWarning(lcStyleSheet).noquote() << "could not write" << FFileName;
        FRead.reset(); // the disk holds what it held before; read it again when asked
        return false;
    }
    // After a successful write, the parse just written becomes the copy, so the next LoadClass
    // sees the saved values without reading the disk.
    FRead = std::move(file);
    return true;
}
