#pragma once
// The text table of one loaded language file: entries in loading order and a slot per text id
// (0 to 65534) holding the entry's position, so a lookup is one index access.
// Threads: built on one thread; once finished and published it is never changed, so any
// thread may read it.

#include <QString>
#include <QStringView>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct TLanguageTextEntry {
    int Id = 0;
    QString Text;
};

// Where the loader's messages go: Message is shown to the user as an information message,
// Log goes to the main log when there is one. Unset handlers drop the text.
struct TLanguageNotices {
    std::function<void(const QString&)> Message;
    std::function<void(const QString&)> Log;
};

class TCore_LanguageManager {
public:
    static constexpr int kSlotCount = 65535;

    TCore_LanguageManager();
    explicit TCore_LanguageManager(TLanguageNotices notices);

    void Clear();
    // Appends an entry; a second entry for the same id is reported and wins.
    void AddText(int id, const QString& text);
    // The id's text, or "0x%X" of the id when it is out of range or has no text.
    QString GetText(int id) const;
    // The same text in a string of its own, sharing nothing with the table: readers on several
    // threads then write to no memory they share.
    QString CopyText(int id) const;
    bool HasText(int id) const;
    // Replaces the table by the file's entries; false when the file does not exist or holds no
    // entry (both are logged and shown).
    bool LoadFromFile(const QString& path);

    int Count() const { return int(FEntries.size()); }
    const TLanguageTextEntry& Entry(int index) const { return FEntries[size_t(index)]; }

    // The id of an entry line's id field: decimal, or hexadecimal after "0x" or "$";
    // -1 when it is not a number from 0 to 65534.
    static int ParseTextId(const QString& field);
    static QString MissingText(int id);

private:
    std::vector<TLanguageTextEntry> FEntries;
    std::vector<int> FIndex;
    TLanguageNotices FNotices;
};

// Resolves the escapes of a language text: "\\" is one backslash, "\n" a line break (CR LF, or
// the given break), any other pair is dropped, and a backslash at the very end stays.
QString UnescapeLanguageText(const QString& text, QStringView lineBreak = u"\r\n");

// The file form of a typed text: a backslash becomes "\\\\", and every line break (CR LF, LF or
// a lone CR) becomes "\\n", so the text stays on its one line.
QString EscapeLanguageText(const QString& typed);
// The file form of a text after its shown form (escapes resolved, LF line breaks) was edited to
// typed: what the edit left alone keeps its file form, escapes the loader drops included; only
// the changed middle is escaped anew. An unchanged text gives the file form back as it was.
QString EditLanguageText(const QString& fileText, const QString& typed);

// Calls use for each line of a language file's text, in order: CR LF, LF and a lone CR each end
// a line. The loader, the translation editor and the updater cut their lines here.
void ForEachLanguageLine(QStringView content, const std::function<void(QStringView line)>& use);

// A line "name=text" cut at its first "=", and the text id of an entry name "id|TXT_key".
struct TLanguageLine {
    QStringView Name;    // before the first "="
    QStringView Text;    // after it, as it stands (escapes unresolved)
    bool HasBar = false; // the name holds a "|"
    int Id = -1;         // the id before the name's first "|"; -1 when it is none from 0 to 65534
};
// Nullopt for a line without "=".
std::optional<TLanguageLine> SplitLanguageLine(QStringView line);
