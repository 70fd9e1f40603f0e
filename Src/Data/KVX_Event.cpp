/*
 * Resets an event, binds its host and builds the texts shown for its dates and used for its report
 * folder name.
 */
#include "KVX_Event.h"

#include "Conversions.h"
#include "KVX_Host.h"
#include "Platform_Clock.h"
#include "Platform_Format.h"

TKVX_Event::TKVX_Event() {
    Clear();
}

void TKVX_Event::Clear() {
    FHost = nullptr;
    Key = 0;
    HostKey = 0;
    Name.clear();
    // Both dates take the clock's current moment, so a cleared event spans no time.
    StartDate = TClock::Current().Now();
    EndDate = StartDate;
    ShortCode.clear();
    LogoFileName.clear();
    OwnLogo = false;
    OwnLogoFile = false;
}

void TKVX_Event::SetHost(TKVX_Host* host) {
    FHost = host;
    // Passing nullptr unbinds the host and sets the host key to 0.
    HostKey = host ? host->Key : 0;
}

QString TKVX_Event::DateRangeText(const QString& languageText) const {
    return SafeFormat(languageText, {StartDate.toString("dd.MM.yyyy"), EndDate.toString("dd.MM.yyyy")});
}

QString TKVX_Event::ShortCodeUpper() const {
    return ShortCode.trimmed().toUpper();
}

QString TKVX_Event::ReportBaseName() const {
    // Each part passes MakeFileName on its own, and the underscore is joined afterwards; for
    // example, short code " ab " yields "AB" before the date part.
    return MakeFileName(ShortCodeUpper()) + '_' + MakeFileName(StartDate.toString("ddMMyyyy"));
}
