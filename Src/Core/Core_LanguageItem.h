#pragma once
// One entry line of a language file as the translation editor holds it.
// Threads: window thread only.

#include <QString>

class TCore_LanguageItem {
public:
    QString SectionName; // the header line of its section
    int Id = -1;         // -1 when the name holds no text id
    QString KeyName;     // the name after "id|" without its "TXT_" prefix
    QString Text;        // as it stands in the file, escapes unresolved
    QString Name;        // the whole name as read, written back as it is for an item without id

    // The line that a save writes: "0x<ID>|TXT_<key>=<text>", or "<name>=<text>" without an id.
    QString Line() const;
};
