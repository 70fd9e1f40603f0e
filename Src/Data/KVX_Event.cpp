#include "KVX_Event.h"

#include "KVX_Host.h"
#include "Platform_Clock.h"
#include "Platform_Format.h"

namespace {
// Characters that cannot stand in a file name become "_", "-", " ", "[" or "]".
QString FileNamePart(QString text) {
    static const std::pair<QChar, QChar> replacements[] = {
        {' ', '_'}, {'.', '_'}, {'\\', '-'}, {'/', '-'}, {':', '-'}, {'*', '_'},
        {'"', ' '}, {'<', '['}, {'>', ']'},  {'|', '_'}, {'&', '_'}, {'\'', '_'},
    };
    for (const auto& [from, to] : replacements)
        text.replace(from, to);
    return text;
}
} // namespace

TKVX_Event::TKVX_Event() {
    Clear();
}

void TKVX_Event::Clear() {
    FHost = nullptr;
    Key = 0;
    HostKey = 0;
    Name.clear();
    StartDate = TClock::Current().Now();
    EndDate = StartDate;
    ShortCode.clear();
    LogoFileName.clear();
    OwnLogo = false;
    OwnLogoFile = false;
}

void TKVX_Event::SetHost(TKVX_Host* host) {
    FHost = host;
    HostKey = host ? host->Key : 0;
}

QString TKVX_Event::DateRangeText(const QString& languageText) const {
    return SafeFormat(languageText, {StartDate.toString("dd.MM.yyyy"), EndDate.toString("dd.MM.yyyy")});
}

QString TKVX_Event::ShortCodeUpper() const {
    return ShortCode.trimmed().toUpper();
}

QString TKVX_Event::ReportBaseName() const {
    return FileNamePart(ShortCodeUpper()) + '_' + FileNamePart(StartDate.toString("ddMMyyyy"));
}
