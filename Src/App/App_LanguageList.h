#pragma once
// The selectable program languages: the four built-ins (numbers 1 to 4, never stored) and
// the languages added by the user, one section each in "Config/Language/Languages.ini".
// Threads: window thread.

#include "App_Language.h"

#include <QString>
#include <memory>
#include <vector>

class TCore_Language;

class TApp_LanguageList {
public:
    // Adds the built-ins, named by the texts of the given language (may be null).
    explicit TApp_LanguageList(const TCore_Language* language);
    ~TApp_LanguageList();
    TApp_LanguageList(const TApp_LanguageList&) = delete;
    TApp_LanguageList& operator=(const TApp_LanguageList&) = delete;

    static QString IniFileName();

    void AddBuiltIns();
    void LoadFromIniFile();
    TApp_Language* AddNew(const QString& name, const QString& fileName, bool save);
    // Takes ownership; returns the position.
    int Add(std::unique_ptr<TApp_Language> language, bool save);
    // The largest number in the list + 1 (1 for an empty list), so a new number never repeats.
    int NextFileIndex() const;
    bool SaveLanguage(TApp_Language& language);
    void Remove(const TApp_Language* language);
    void Delete(int index);
    bool EraseSection(const QString& sectionId);

    TApp_Language* FindByFileIndex(int fileIndex) const;
    int Count() const { return int(FItems.size()); }
    TApp_Language* Items(int index) const;
    bool SectionExists(const QString& sectionId) const;

    // The file of a new language from the name typed for it: ".lng" added when missing, the rest
    // made a plain file name of the languages folder; empty when nothing usable is left.
    static QString NewFileName(const QString& typed);
    // True when a language of the list uses the file (names compared without regard to case).
    bool FileNameInUse(const QString& fileName) const;

private:
    const TCore_Language* FLanguage;
    std::vector<std::unique_ptr<TApp_Language>> FItems;
};
