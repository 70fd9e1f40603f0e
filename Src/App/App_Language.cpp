/*
 * Holds one language's name, ini section, number and file name. Assign sets the number back to -1,
 * and TApp_LanguageList::Add then gives such an entry the next free number.
 */
#include "App_Language.h"

#include "Platform_ProgramFolder.h"

void TApp_Language::Clear() {
    Name.clear();
    SectionId.clear();
    FileIndex = -1;
    FileName.clear();
}

void TApp_Language::Assign(const QString& name, const QString& fileName) {
    Name = name;
    FileName = fileName;
    FileIndex = -1;
}

void TApp_Language::AssignIndexed(const QString& name, const QString& fileName, int fileIndex) {
    Name = name;
    FileName = fileName;
    FileIndex = fileIndex;
}

QString TApp_Language::Folder() {
    return TProgramFolder::File(QStringLiteral("Languages/"));
}
