#include "GUI_HelpBrowser.h"

#include "ConfinedFile.h"
#include "Platform_ProgramFolder.h"

#include <QImage>
#include <QScrollBar>
#include <QTextDocument>
#include <QUrl>

TGUI_HelpBrowser::TGUI_HelpBrowser(QWidget* parent)
    : QTextBrowser(parent), FFolder(TProgramFolder::File(QStringLiteral("Help/"))) {}

QVariant TGUI_HelpBrowser::loadResource(int type, const QUrl& name) {
    if (!name.isLocalFile() && !name.scheme().isEmpty())
        return QTextBrowser::loadResource(type, name);
    if (const std::optional<QByteArray> bytes = ReadUrlInsideFolder(FFolder, name))
        return *bytes;
    // Something valid, so the document does not go and read the file itself.
    if (type == QTextDocument::ImageResource)
        return NoImage();
    return QByteArray();
}

QSize TGUI_HelpBrowser::minimumSizeHint() const {
    const int margins = 2 * int(document()->documentMargin()) + 2 * frameWidth();
    const int line = fontMetrics().averageCharWidth() * kLeastLineChars;
    QSize size = QTextBrowser::minimumSizeHint();
    size.setWidth(std::max(size.width(), line + margins + verticalScrollBar()->sizeHint().width()));
    return size;
}
