// Ini files: any bytes load; a load, one added key and a save give a file that reloads to the same
// sections, keys and values plus the added key.

#include "FuzzSupport.h"
#include "Platform_IniFile.h"

#include <QList>
#include <QPair>
#include <QStringList>

namespace {

using TDump = QList<QPair<QString, QList<QPair<QString, QString>>>>;

// Each section in the order ReadSections gives, with its key and value pairs in the order the file
// reads them.
TDump Dump(const TIniFile& ini) {
    TDump dump;
    const QStringList sections = ini.ReadSections();
    for (const QString& section : sections)
        dump.append({section, ini.ReadSectionValues(section)});
    return dump;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzSupport::WriteInput(QStringLiteral("Config/fuzz.ini"), data, size);
    TDump before;
    {
        TIniFile ini(path);
        before = Dump(ini);
        ini.WriteString(QStringLiteral("FuzzProbe"), QStringLiteral("Key"), QStringLiteral("Value"));
        FUZZ_CHECK(ini.UpdateFile());
    }
    TIniFile again(path);
    FUZZ_CHECK(again.ReadString(QStringLiteral("FuzzProbe"), QStringLiteral("Key"), QString()) ==
               QStringLiteral("Value"));
    TDump after = Dump(again);
    // Finds the first FuzzProbe section from the end, case-insensitively, and removes its last
    // Key=Value pair, the one written above.
    for (qsizetype i = after.size() - 1; i >= 0; --i)
        if (after[i].first.compare(QStringLiteral("FuzzProbe"), Qt::CaseInsensitive) == 0) {
            auto& values = after[i].second;
            for (qsizetype k = values.size() - 1; k >= 0; --k)
                if (values[k].first == QStringLiteral("Key") && values[k].second == QStringLiteral("Value")) {
                    values.removeAt(k);
                    break;
                }
            // The section goes only if removing the probe left it empty and no such empty section
            // was there before.
            if (values.isEmpty() && !before.contains(after[i]))
                after.removeAt(i);
            break;
        }
    FUZZ_CHECK(after == before);
    return 0;
}
