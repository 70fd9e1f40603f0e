/*
 * Keeps the list of selectable languages. The constructor adds the four built-ins through AddNew
 * without saving, so they get numbers 1 to 4 and no section. LoadFromIniFile appends the stored
 * languages with their stored numbers and refuses any entry whose file name leaves the language
 * folder. AddNew and Add give each new entry the next number and, when asked, write it to a new
 * section of Languages.ini. Delete and Remove drop an entry and erase its section from the file.
 */
#include "App_LanguageList.h"

#include "Conversions.h"
#include "Core.h"

#include "Core_Language.h"
#include "Core_Logfile.h"
#include "Core_TextIds.h"
#include "FileUtils.h"
#include "Platform_IniFile.h"
#include "Platform_ProgramFolder.h"

#include <QElapsedTimer>

namespace {

// The tick count as section name; the next free number when the list already holds it.
template <typename Exists> QString NewSectionId(Exists exists) {
    QElapsedTimer ticks;
    ticks.start();
    // The start value only has to differ from the section names in the list. The loop steps past
    // any taken name, so with "500" already held, a tick count of 500 becomes "501".
    qint64 id = ticks.msecsSinceReference();
    while (exists(QString::number(id)))
        ++id;
    return QString::number(id);
}

} // namespace

TApp_LanguageList::TApp_LanguageList(const TCore_Language* language) : FLanguage(language) {
    // The built-ins are added while the list is still empty, so NextFileIndex hands them 1, 2, 3
    // and 4 in the order of the table.
    AddBuiltIns();
}

TApp_LanguageList::~TApp_LanguageList() = default;

QString TApp_LanguageList::IniFileName() {
    return TProgramFolder::File(QStringLiteral("Config/Language/Languages.ini"));
}

void TApp_LanguageList::AddBuiltIns() {
    struct BuiltIn {
        int textId;
        const char* fileName;
    };
    static const BuiltIn builtIns[] = {{TextId::kLanguageGerman, "Language_German.lng"},
                                       {TextId::kLanguageEnglish, "Language_English.lng"},
                                       {TextId::kLanguageItalian, "Language_Italian.lng"},
                                       {TextId::kLanguageFrench, "Language_French.lng"}};
    for (const BuiltIn& b : builtIns) {
        // Without a language object, the names come from MissingText for each id, so the list can
        // still be built.
        const QString name = FLanguage ? FLanguage->GetText(b.textId) : TCore_LanguageManager::MissingText(b.textId);
        AddNew(name, QString::fromLatin1(b.fileName), false);
    }
}

void TApp_LanguageList::LoadFromIniFile() {
    const TIniFile ini(IniFileName());
    for (const QString& section : ini.ReadSections()) {
        auto language = std::make_unique<TApp_Language>();
        language->SectionId = section;
        language->Name = ini.ReadString(section, QStringLiteral("Name"), QString());
        // A section without FileIndex gets 0, a number no built-in or added language receives.
        language->FileIndex = ini.ReadInteger(section, QStringLiteral("FileIndex"), 0);
        language->FileName = ini.ReadString(section, QStringLiteral("FileName"), QString());
        // The translation editor writes to this file: a name that leaves the language folder is
        // refused with its entry.
        if (!IsNameInsideFolder(language->FileName)) {
            if (Core && Core->MainLog())
                Core->MainLog()->Error(QStringLiteral("%1: [%2] FileName=%3 leaves the language folder and is refused")
                                           .arg(IniFileName(), section, language->FileName));
            // A refused entry is skipped but stays in the file, so it is logged again on every
            // load.
            continue;
        }
        FItems.push_back(std::move(language));
    }
}

TApp_Language* TApp_LanguageList::AddNew(const QString& name, const QString& fileName, bool save) {
    auto language = std::make_unique<TApp_Language>();
    // The number is taken before the entry is pushed, so it is one more than the largest number
    // already in the list.
    language->AssignIndexed(name, fileName, NextFileIndex());
    TApp_Language* result = language.get();
    Add(std::move(language), save);
    return result;
}

int TApp_LanguageList::Add(std::unique_ptr<TApp_Language> language, bool save) {
    // Keeps a number that was set beforehand, such as one read from the ini file, and fills in
    // only the -1 left by Assign.
    if (language->FileIndex == -1)
        language->FileIndex = NextFileIndex();
    // Saving happens before the push, so the new entry is not yet in the list when SaveLanguage
    // looks for a free section name.
    if (save)
        SaveLanguage(*language);
    FItems.push_back(std::move(language));
    return int(FItems.size()) - 1;
}

int TApp_LanguageList::NextFileIndex() const {
    // Starting at 0 gives 1 for an empty list. With the built-ins 1 to 4 plus a stored 7, the next
    // number is 8; negative numbers never lower the result.
    int largest = 0;
    for (const auto& item : FItems)
        largest = std::max(largest, item->FileIndex);
    return largest + 1;
}

bool TApp_LanguageList::SaveLanguage(TApp_Language& language) {
    const QString fileName = IniFileName();
    if (!EnsureFolderOf(fileName))
        return false;
    // The section name is checked against the sections of the list only, and it replaces any
    // section name the language already had.
    language.SectionId = NewSectionId([this](const QString& id) { return SectionExists(id); });
    TIniFile ini(fileName);
    ini.WriteString(language.SectionId, QStringLiteral("Name"), language.Name);
    ini.WriteInteger(language.SectionId, QStringLiteral("FileIndex"), language.FileIndex);
    ini.WriteString(language.SectionId, QStringLiteral("FileName"), language.FileName);
    // The result is whether UpdateFile succeeded. The folder check above returns false before
    // anything is written.
    return ini.UpdateFile();
}

void TApp_LanguageList::Remove(const TApp_Language* language) {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == language) {
            Delete(int(i));
            return;
        }
}

void TApp_LanguageList::Delete(int index) {
    if (index < 0 || index >= Count())
        return;
    // The section is erased from the file before the entry is freed, because the entry's SectionId
    // is needed for the erase.
    EraseSection(FItems[size_t(index)]->SectionId);
    FItems.erase(FItems.begin() + index);
}

bool TApp_LanguageList::EraseSection(const QString& sectionId) {
    return TIniFile::EraseSectionOf(IniFileName(), sectionId);
}

TApp_Language* TApp_LanguageList::FindByFileIndex(int fileIndex) const {
    for (const auto& item : FItems)
        if (item->FileIndex == fileIndex)
            return item.get();
    return nullptr;
}

TApp_Language* TApp_LanguageList::Items(int index) const {
    return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr;
}

QString TApp_LanguageList::NewFileName(const QString& typed) {
    // Example: " French2.LNG " is trimmed to "French2.LNG", and the suffix is then removed without
    // regard to case, giving "French2".
    QString base = typed.trimmed();
    if (base.endsWith(QStringLiteral(".lng"), Qt::CaseInsensitive))
        base.chop(4);
    // Control characters and null characters are removed before MakeFileName sees the text.
    base.removeIf([](QChar c) { return c.category() == QChar::Other_Control || c.isNull(); });
    // No "." or separator survives, so the name can neither climb out of the folder nor hide.
    base = MakeFileName(base).trimmed();
    // A result made only of underscores, such as "___", counts as nothing usable and gives an
    // empty name.
    if (base.isEmpty() || base.count(QLatin1Char('_')) == base.size())
        return {};
    return base + QStringLiteral(".lng");
}

bool TApp_LanguageList::FileNameInUse(const QString& fileName) const {
    for (const auto& item : FItems)
        if (item->FileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TApp_LanguageList::SectionExists(const QString& sectionId) const {
    for (const auto& item : FItems)
        if (item->SectionId == sectionId)
            return true;
    return false;
}
