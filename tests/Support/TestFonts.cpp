#include "TestFonts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Where fonts-dejavu-core and fonts-liberation put their fonts.
const char* const kFontFolders[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation"};

// The families the pages and windows name, mapped as fontconfig's own metric aliases map them; a
// family it does not know falls to sans-serif, as fontconfig's default configuration has it.
const char* const kRules = R"(
  <alias binding="same"><family>Arial</family><accept><family>Liberation Sans</family></accept></alias>
  <alias binding="same"><family>Helvetica</family><accept><family>Liberation Sans</family></accept></alias>
  <alias binding="same"><family>Courier New</family><accept><family>Liberation Mono</family></accept></alias>
  <alias binding="same"><family>Times New Roman</family><accept><family>Liberation Serif</family></accept></alias>
  <match target="pattern">
    <test qual="all" name="family" compare="not_eq"><string>sans-serif</string></test>
    <test qual="all" name="family" compare="not_eq"><string>serif</string></test>
    <test qual="all" name="family" compare="not_eq"><string>monospace</string></test>
    <edit name="family" mode="append_last"><string>sans-serif</string></edit>
  </match>
  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias><family>serif</family><prefer><family>DejaVu Serif</family></prefer></alias>
  <alias><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
)";

} // namespace

void UseTestFonts() {
    // Lives until the process ends: fontconfig reads the file and writes its cache as it goes.
    static QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "No temporary folder for the test fonts' configuration\n");
        return;
    }
    QString config = QStringLiteral("<?xml version=\"1.0\"?>\n"
                                    "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n");
    for (const char* dir : kFontFolders) {
        if (!QDir(dir).exists())
            std::fprintf(stderr, "Test fonts missing: %s (tools/install-deps.sh installs them)\n", dir);
        config += QStringLiteral("  <dir>%1</dir>\n").arg(QString::fromLatin1(dir));
    }
    config +=
        QStringLiteral("  <cachedir>%1</cachedir>\n").arg(folder.filePath(QStringLiteral("cache")).toHtmlEscaped());
    config += QString::fromLatin1(kRules) + QStringLiteral("</fontconfig>\n");

    const QString file = folder.filePath(QStringLiteral("fonts.conf"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(config.toUtf8()) < 0) {
        std::fprintf(stderr, "Cannot write the test fonts' configuration %s\n", qPrintable(file));
        return;
    }
    out.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(file));
    qunsetenv("FONTCONFIG_PATH");
    qunsetenv("FONTCONFIG_SYSROOT");
}
