/*
 * Builds an entry's saved line, its id in upper-case hex without padding: 26 gives 0x1A.
 */
#include "Core_LanguageItem.h"

QString TCore_LanguageItem::Line() const {
    if (Id < 0)
        return Name + QLatin1Char('=') + Text;
    return QStringLiteral("0x") + QString::number(Id, 16).toUpper() + QStringLiteral("|TXT_") + KeyName +
           QLatin1Char('=') + Text;
}
