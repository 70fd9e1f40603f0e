/*
 * Maps a language number to its help folder and prefixes a topic's file name with it.
 */
#include "KVX_Help.h"

QString TKVX_Help::LanguageFolder(int languageNumber) {
    return languageNumber == kGermanLanguage ? QStringLiteral("German/") : QStringLiteral("English/");
}

QString TKVX_Help::GetFileName(int languageNumber) const {
    return LanguageFolder(languageNumber) + FileName;
}
