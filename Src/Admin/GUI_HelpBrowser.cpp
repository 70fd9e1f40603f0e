#include "GUI_HelpBrowser.h"

#include "ConfinedFile.h"
#include "Platform_ProgramFolder.h"

#include <QDir>
#include <QImage>
#include <QTextDocument>
#include <QUrl>

TGUI_HelpBrowser::TGUI_HelpBrowser(QWidget* parent)
    : QTextBrowser(parent), FFolder(TProgramFolder::File(QStringLiteral("Help/"))) {}

QVariant TGUI_HelpBrowser::loadResource(int type, const QUrl& name) {
    if (!name.isLocalFile() && !name.scheme().isEmpty())
        return QTextBrowser::loadResource(type, name);
    const QString local = name.isLocalFile() ? name.toLocalFile() : name.path();
    const QString relative = QDir(FFolder).relativeFilePath(QDir::cleanPath(local));
    if (const std::optional<QByteArray> bytes = ReadFileInsideFolder(FFolder, relative))
        return *bytes;
    // Something valid, so the document does not go and read the file itself.
    if (type == QTextDocument::ImageResource) {
        QImage none(1, 1, QImage::Format_ARGB32);
        none.fill(Qt::transparent);
        return none;
    }
    return QByteArray();
}
