/*
 * A text browser for help pages. loadResource gives local pages, pictures and style sheets only
 * through ReadUrlInsideFolder on FFolder; doSetSource, width changes and font changes each call
 * FitHeadings. FitHeadings scales each heading's pieces by the ratio of line width to the width of
 * the heading's longest word, with LongestWord measuring each piece in its styled font. The styled
 * size is kept on every changed piece under kStyledPointSize, so each fit starts again from the
 * style's size; headings can therefore grow back when the page widens. minimumSizeHint keeps room
 * for kLeastLineChars average characters.
 */
#include "GUI_HelpBrowser.h"

#include "ConfinedFile.h"
#include "Platform_ProgramFolder.h"

#include <QFontMetricsF>
#include <QImage>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The point size a heading's piece of text has as its style sets it, kept on the piece once its
// size was changed.
constexpr int kStyledPointSize = QTextFormat::UserProperty + 1;

// A piece never resized so far has no stored property, so its current size is the styled one.
double StyledPointSize(const QTextCharFormat& format) {
    return format.hasProperty(kStyledPointSize) ? format.doubleProperty(kStyledPointSize) : format.font().pointSizeF();
}

QFont StyledFont(const QTextCharFormat& format) {
    QFont font = format.font();
    font.setPointSizeF(StyledPointSize(format));
    return font;
}

// The width of the block's longest word (a line breaks it at spaces and after hyphens) in the
// styled fonts of its pieces.
double LongestWord(const QTextBlock& block) {
    // Widths are taken in the styled size and not the current one: a shrunken heading would
    // otherwise measure narrower and be shrunk further on the next fit.
    const QString text = block.text();
    struct TPiece {
        int Start, End;
        QFontMetricsF Metrics;
    };
    std::vector<TPiece> pieces;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.isValid()) {
            const int start = fragment.position() - block.position();
            pieces.push_back({start, start + fragment.length(), QFontMetricsF(StyledFont(fragment.charFormat()))});
        }
    }
    // Sums a range's width piece by piece, since one word can cross pieces of different fonts;
    // e.g. range 0 to 6 over pieces 0 to 4 and 4 to 10 measures 0 to 4 in the first font and 4 to
    // 6 in the second.
    const auto width = [&](int from, int to) {
        double sum = 0;
        for (const TPiece& piece : pieces) {
            const int a = std::max(from, piece.Start), b = std::min(to, piece.End);
            if (a < b)
                sum += piece.Metrics.horizontalAdvance(text.mid(a, b - a));
        }
        return sum;
    };
    double longest = 0;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    int start = 0;
    // toNextBoundary returns -1 past the end, which ends the loop; an empty text gives 0.
    for (qsizetype end = lines.toNextBoundary(); end > 0; end = lines.toNextBoundary()) {
        int last = int(end);
        // Trailing spaces hang past the line end, so they are not counted: for "Race settings" the
        // segments are "Race " cut to "Race", then "settings".
        while (last > start && text[last - 1].isSpace())
            --last;
        longest = std::max(longest, width(start, last));
        start = int(end);
    }
    return longest;
}

} // namespace

TGUI_HelpBrowser::TGUI_HelpBrowser(QWidget* parent)
    : QTextBrowser(parent), FFolder(TProgramFolder::File(QStringLiteral("Help/"))) {}

QVariant TGUI_HelpBrowser::loadResource(int type, const QUrl& name) {
    // Only URLs with a scheme other than file go to the base class; relative URLs, which have no
    // scheme, and file URLs are read from the folder.
    if (!name.isLocalFile() && !name.scheme().isEmpty())
        return QTextBrowser::loadResource(type, name);
    if (const std::optional<QByteArray> bytes = ReadUrlInsideFolder(FFolder, name))
        return *bytes;
    // Something valid, so the document does not go and read the file itself.
    if (type == QTextDocument::ImageResource)
        return NoImage();
    // An empty byte array for a page or style sheet that is missing or outside the folder, so
    // nothing from outside shows.
    return QByteArray();
}

void TGUI_HelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
    QTextBrowser::doSetSource(name, type);
    // Fitted after the new page is loaded, since the new page's headings start at their styled
    // sizes.
    FitHeadings();
}

void TGUI_HelpBrowser::resizeEvent(QResizeEvent* event) {
    QTextBrowser::resizeEvent(event);
    // Only a width change moves the line width that the fit depends on; a height change alone is
    // ignored.
    if (event->size().width() != event->oldSize().width())
        FitHeadings();
}

void TGUI_HelpBrowser::changeEvent(QEvent* event) {
    QTextBrowser::changeEvent(event);
    // A font change can move the page's text size, which is the floor for headings, and the widths
    // of the words.
    if (event->type() == QEvent::FontChange)
        FitHeadings();
}

void TGUI_HelpBrowser::FitHeadings() {
    // The guard stops a nested call while this one's format edits are running.
    if (FFitting)
        return;
    FFitting = true;
    QTextDocument* doc = document();
    const double text = doc->defaultFont().pointSizeF();
    // A fixed document text width wins; otherwise lines are as wide as the viewport.
    const double page = doc->textWidth() > 0 ? doc->textWidth() : viewport()->width();
    struct TResize {
        int Start, End;
        QTextCharFormat Format;
    };
    std::vector<TResize> resizes;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        if (format.headingLevel() == 0 || block.text().isEmpty())
            continue;
        // The width of the block's lines: the page less the document's margins and the block's.
        const double line = page - 2 * doc->documentMargin() - format.leftMargin() - format.rightMargin() -
                            std::max(0.0, format.textIndent()) - 1;
        const double longest = LongestWord(block);
        // Example: a line of 300 and a longest word of 400 give a scale of 0.75; a word that
        // already fits keeps 1.0, which restores the styled size.
        const double scale = longest > line && longest > 0 ? line / longest : 1.0;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat current = fragment.charFormat();
            const double styled = StyledPointSize(current);
            // Never below the page's text, and never larger than the style sets it.
            const double size = std::clamp(std::floor(styled * scale * 4) / 4, std::min(text, styled), styled);
            // Pieces already at their size are left alone, so a fit that changes nothing edits
            // nothing.
            if (std::abs(current.font().pointSizeF() - size) < 0.01)
                continue;
            QTextCharFormat sized = current;
            // The size adjustment is cleared so only the point size set here decides the piece's
            // size.
            sized.clearProperty(QTextFormat::FontSizeAdjustment);
            sized.setProperty(kStyledPointSize, styled);
            sized.setFontPointSize(size);
            resizes.push_back({fragment.position(), fragment.position() + fragment.length(), sized});
        }
    }
    // Edits are applied after the walk, so changing formats does not disturb the block and
    // fragment iteration; one edit block makes them a single undo step.
    if (!resizes.empty()) {
        QTextCursor cursor(doc);
        cursor.beginEditBlock();
        for (const TResize& resize : resizes) {
            cursor.setPosition(resize.Start);
            cursor.setPosition(resize.End, QTextCursor::KeepAnchor);
            cursor.setCharFormat(resize.Format);
        }
        cursor.endEditBlock();
    }
    FFitting = false;
}

QSize TGUI_HelpBrowser::minimumSizeHint() const {
    const int margins = 2 * int(document()->documentMargin()) + 2 * frameWidth();
    // Example: an average character width of 7 gives 210, plus the document margin and the frame
    // on both sides and the vertical scroll bar's width.
    const int line = fontMetrics().averageCharWidth() * kLeastLineChars;
    QSize size = QTextBrowser::minimumSizeHint();
    size.setWidth(std::max(size.width(), line + margins + verticalScrollBar()->sizeHint().width()));
    return size;
}
