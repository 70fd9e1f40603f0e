#pragma once
// Brings the language files ("Languages/*.lng") to the level of the newest update file in
// "Update/Language/" at start. Each update file carries text items for every language; an item
// replaces the text of an existing line of its id in place (further lines of that id go), or adds
// a line to its section. A language file keeps its level in "Metadata"/"Version", so a file at the
// newest level is left untouched. Files are written through a temporary file and a rename.
// Threads: window thread only (at start-up).

#include <QString>
#include <QStringList>
#include <vector>

class TCore_StartupProgress;
class TCore_LanguageDocument;

class TCore_LanguageUpdate {
public:
    // Scans both folders.
    explicit TCore_LanguageUpdate(TCore_StartupProgress* splash = nullptr);

    // Lists the language files and the update files (these sorted by their number).
    void Scan();
    // Applies the pending updates to every language file; true when any file was changed. An
    // update file is read only when a language file lies below its number.
    bool Run();

    // The number of the newest update file; -1 when there is none.
    int Newest() const { return FNewest; }
    QStringList LanguageFiles() const { return FLanguageFiles; }
    QStringList UpdateFiles() const { return FUpdateFiles; }
    // The language files that could not be read or written, each with the reason.
    QStringList Errors() const { return FErrors; }
    // The paths of the update files that could not be read. The language files keep their level
    // before such an update (their level as it was, when its number could not be read).
    QStringList UnreadableUpdates() const { return FUnreadable; }

    // What the last run skipped in an update file it read (a Count the file does not back up): a
    // note for the log, not an error.
    QStringList Notes() const { return FNotes; }

    // The numbers of the update's text items, ascending: its "TextItem-n" sections up to its
    // "Metadata"/"Count"; every one it holds when the count is no number, negative or above them
    // (noted). Costs what the file holds, whatever the count says.
    static std::vector<int> ItemNumbers(const TCore_LanguageDocument& update, QStringList* notes = nullptr);

    // The language name of a file name: the part after the first "_" and before the next ".".
    static QString LanguageName(const QString& fileName);

private:
    void ApplyUpdate(TCore_LanguageDocument& language, const TCore_LanguageDocument& update,
                     const std::vector<int>& items, const QString& languageName);
    void ApplyItem(TCore_LanguageDocument& language, const TCore_LanguageDocument& update, const QString& item,
                   const QString& languageName);

    TCore_StartupProgress* FSplash = nullptr; // not owned
    QString FLanguageFolder;
    QString FUpdateFolder;
    QStringList FLanguageFiles; // names in the language folder
    QStringList FUpdateFiles;   // names in the update folder, by update number
    QList<int> FUpdateNumbers;  // the number of each update file
    int FNewest = -1;
    QStringList FUnreadableUpdates; // paths of update files whose number could not be read
    QStringList FErrors;
    QStringList FUnreadable; // of the last run
    QStringList FNotes;      // of the last run
};
