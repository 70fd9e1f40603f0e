#pragma once
// One help topic of "Config/Help/help.ini": its page, its own number, its parent's number and
// the text id of its caption. Threads: window thread.

#include <QString>

class TKVX_Help {
public:
    // The language numbered 1 reads the German pages; every other language the English ones.
    static constexpr int kGermanLanguage = 1;

    int HelpIndex = 0;  // the context number that message boxes name
    QString FileName;   // relative to the language folder of the help pages
    int ItemIndex = 0;  // the topic's own number
    int ParentItem = 0; // 0 = top level
    int Caption = 0;    // language text id of the caption

    // "German/" + FileName for the language numbered 1, else "English/" + FileName.
    QString GetFileName(int languageNumber) const;
    static QString LanguageFolder(int languageNumber);
};
