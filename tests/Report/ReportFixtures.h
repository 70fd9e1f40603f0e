/*
 * Shared test data for the report tests: a caption lookup standing in for the program's texts, and
 * builders for heat drivers, heats and standing rows. It also holds lists of long and typical
 * driver names, and a helper that edits one key of a column template file. Reports take
 * FixtureText wherever they need a caption function.
 */
#pragma once
// Small report fixtures: a fixed text table and heat inputs.

#include "Report_Heat.h"
#include "Report_Standings.h"
#include "Report_TextLookup.h"

#include <QFile>
#include <QHash>
#include <QStringList>

inline QString FixtureText(int id) {
    static const QHash<int, QString> texts = {
        {12303, "Transponder"},   {12320, "Class"},       {12321, "Group"},     {12338, "Lap times"},
        {12362, "Heat"},          {12374, "Run"},         {12380, "Heat time"}, {12412, "Host"},
        {12413, "Date"},          {12415, "Track"},       {12418, "Start"},     {12426, "Remarks"},
        {4830, "Pos."},           {4831, "No."},          {4832, "Name"},       {4833, "Licence"},
        {4834, "Add-on"},         {4835, "Country"},      {4836, "Licenser"},   {4837, "Laps"},
        {4838, "Total time"},     {4839, "Best lap"},     {4840, "Best %d"},    {4841, "Average"},
        {4842, "Corr."},          {4843, "Points"},       {4844, "Heats"},      {4847, "Cond."},
        {12295, "Nat."},          {12298, "Club"},        {12334, "Rounds"},    {12376, "Practice ranking"},
        {12378, "Final ranking"}, {12387, "Top ten"},     {12395, "Dry"},       {12396, "Wet"},
        {12438, "Heats: "},       {4850, "Heat results"}, {2701, "Laps of"},
    };
    // Unknown ids give T followed by the id, so a caption missing from the table shows up in the
    // output instead of being empty.
    return texts.value(id, QStringLiteral("T%1").arg(id));
}

inline TReport_HeatDriver FixtureDriver(int car, const QString& name, std::initializer_list<quint32> laps) {
    TReport_HeatDriver d;
    d.CarNumber = car;
    d.FullName = name;
    quint32 total = 0;
    // Best starts at the largest value, so the first lap replaces it. With no laps, best stays 0.
    quint32 best = laps.size() ? UINT32_MAX : 0;
    for (quint32 t : laps) {
        d.LapList.append({t, false, false});
        total += t;
        best = std::min(best, t);
    }
    d.Laps = quint32(laps.size());
    d.TotalMs = total;
    d.BestMs = best;
    // The average is an integer and rounds down: laps of 20000 and 21001 total 41001 and average
    // 20500. With no laps it is 0.
    d.AverageMs = laps.size() ? total / quint32(laps.size()) : 0;
    return d;
}

inline TReport_HeatInput FixtureHeat(int drivers, int lapsEach) {
    TReport_HeatInput in;
    in.Page.EventName = "Spring Cup 2026";
    in.Page.HostName = "RC Club Hochrhein";
    in.Page.TrackName = "Outdoor track";
    in.Page.SectionText = "Class Buggy [B]";
    in.Page.HeatStart = QDateTime(QDate(2026, 3, 7), QTime(14, 20, 0));
    in.Page.HeatElapsedSeconds = 300;
    in.RaceKind = 3;
    in.GroupTitleText = "Group 1";
    for (int i = 0; i < drivers; ++i) {
        TReport_HeatDriver d;
        d.CarNumber = i + 1;
        d.FullName = QStringLiteral("Driver%1 First").arg(i + 1);
        for (int l = 0; l < lapsEach; ++l)
            d.LapList.append({quint32(20000 + (i * 37 + l * 53) % 3000), false, false});
        // Only Laps is filled here; the total, best and average keep their defaults.
        d.Laps = quint32(lapsEach);
        in.Members.append(d);
        // The display order is the members' own order.
        in.DisplayOrder.append(i);
    }
    return in;
}

// Ten drivers whose surnames have twelve letters, some of the widest letters among them: a heat
// of names as long as a race day has them.
inline const char* const kTwelveLetterNames[] = {
    "Zimmermannek Maximilian", "Hoffmannberg Wolfgang",   "Gillicuddyan Padraig",    "Wollmershaus Sebastian",
    "Oppermannsen Magdalena",  "Weidenmüller Konstantin", "Schwarzmeier Wilhelmina", "Kaltenbacher Mathias",
    "Warmuthsberg Jan",        "Mühlhausener Eva",
};

// Surnames of six to eleven letters, as a race day has them, the widest letters among them.
inline const char* const kRaceDayNames[] = {
    "Kowalczyk Piotr", "Nakamura Hiro",  "Schwarzkopf Hans", "Lindqvist Ola",   "Bergmann Tom",
    "Fitzgerald Sean", "Hoffmann Klaus", "Rasmussen Lars",   "Castellano Luca", "Dubrovski Ivan",
    "Oppenheim Max",   "Wojciechow Jan", "Warmuth Wilhelm",  "Mühlhausen Pat",  "Weidenmüller Ina",
};

// A line of a standings list.
inline TReport_StandingRow FixtureStanding(const QString& name, qint32 laps, quint32 totalMs,
                                           QList<quint32> runHeats = {}) {
    TReport_StandingRow row;
    row.FullName = name;
    // The club name has surrounding blanks, so tables show whether they trim it.
    row.ClubName = "  RC Hochrhein ";
    row.Country = "DE";
    row.Laps = laps;
    row.TotalMs = totalMs;
    row.RunHeatNumbers = runHeats;
    return row;
}

// Sets a key of a field section in a column template of the program folder's reports.
inline void SetTemplateField(const QString& file, int field, const QString& key, const QString& value) {
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    // Lines are split on \n only, so a CRLF file keeps its \r at line ends, and join puts the \n
    // back.
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    f.close();
    const QString section = QStringLiteral("[Field%1]").arg(field);
    bool inside = false;
    for (QString& line : lines) {
        // A line starting with [ opens a section. Only keys inside the matching [FieldN] are
        // replaced, and a key that is missing there is not added.
        if (line.startsWith('['))
            inside = line.trimmed() == section;
        else if (inside && line.startsWith(key + '='))
            line = key + '=' + value;
    }
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(lines.join('\n').toUtf8());
}
