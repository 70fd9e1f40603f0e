/*
 * Keeps each status panel's whole text apart from its shown, possibly elided, text, and lays out
 * the row again whenever a text, the importance order, the size or the font changes. Each panel
 * reports NeededWidth; Widths turns those widths and the form widths into one width per panel;
 * Arrange then places, elides, hides and gives tool tips from that result. updateGeometry is
 * called only where the row's size hint can change, so the enclosing status bar redoes its layout
 * only then.
 */
#include "GUI_StatusPanels.h"

#include <QEvent>
#include <QFontMetrics>
#include <algorithm>
#include <numeric>

TGUI_StatusPanel::TGUI_StatusPanel(QWidget* parent) : QLabel(parent) {}

void TGUI_StatusPanel::SetFullText(const QString& text) {
    FFullText = text;
    setText(text);
}

int TGUI_StatusPanel::NeededWidth() const {
    return fontMetrics().horizontalAdvance(FFullText) + 2 * frameWidth() + 8;
}

void TGUI_StatusPanel::ShowFor(int width) {
    // Mirrors the margin in NeededWidth (both frame sides plus 8), so an elided text keeps the
    // same margins a whole text would get.
    const int room = width - 2 * frameWidth() - 8;
    const QString shown = width >= NeededWidth() ? FFullText : fontMetrics().elidedText(FFullText, ElideMode, room);
    // Setting the text only on a change avoids a relabel and repaint each time Arrange runs at the
    // same width.
    if (shown != text())
        setText(shown);
}

TGUI_StatusPanels::TGUI_StatusPanels(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

TGUI_StatusPanel* TGUI_StatusPanels::AddPanel(TGUI_StatusPanel* panel, int formWidth) {
    panel->setParent(this);
    FPanels.push_back({panel, formWidth});
    updateGeometry();
    Arrange();
    return panel;
}

void TGUI_StatusPanels::SetImportance(const QList<int>& order) {
    FImportance = order;
    Arrange();
}

TGUI_StatusPanel* TGUI_StatusPanels::Panel(int index) const {
    return index >= 0 && index < Count() ? FPanels[size_t(index)].Panel : nullptr;
}

void TGUI_StatusPanels::SetText(int index, const QString& text) {
    TGUI_StatusPanel* panel = Panel(index);
    if (!panel || panel->FullText() == text)
        return;
    // Measured before the new text is stored, so the check below compares the old width with the
    // new one.
    const int needed = panel->NeededWidth();
    panel->SetFullText(text);
    // The bar hears only of a text of another width (the memory readout changes twice a second).
    if (panel->NeededWidth() != needed)
        updateGeometry();
    Arrange();
    panel->update();
}

QString TGUI_StatusPanels::Text(int index) const {
    const TGUI_StatusPanel* panel = Panel(index);
    return panel ? panel->FullText() : QString();
}

std::vector<int> TGUI_StatusPanels::Widths(int available) const {
    const int n = Count();
    std::vector<int> widths(static_cast<size_t>(n), 0);
    if (n == 0)
        return widths;
    std::vector<int> needed(static_cast<size_t>(n)), wanted(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        needed[size_t(i)] = FPanels[size_t(i)].Panel->NeededWidth();
        // The last panel takes what is left: it asks for no more than its text.
        wanted[size_t(i)] = i == n - 1 ? needed[size_t(i)] : std::max(FPanels[size_t(i)].FormWidth, needed[size_t(i)]);
    }
    // Panels missing from the importance list are added in index order, then indexes out of range
    // are dropped: with n = 3 and importance {2, 7}, order becomes {2, 7, 0, 1} and then {2, 0,
    // 1}.
    QList<int> order = FImportance;
    for (int i = 0; i < n; ++i)
        if (!order.contains(i))
            order.append(i);
    order.removeIf([n](int i) { return i < 0 || i >= n; });

    const int room = available - kSpacing * (n - 1);
    const int allNeeded = std::accumulate(needed.begin(), needed.end(), 0);
    if (allNeeded <= room) {
        // Every text whole; the form's widths as far as the room goes, the most important first.
        int extra = room - allNeeded;
        widths = needed;
        for (int i : order) {
            // Room 500, needed {100, 80, 60} (240) and wanted {130, 115, 60} leave extra 260:
            // panel 0 gets 30, panel 1 gets 35, and the last panel gets nothing here because its
            // wanted equals its needed.
            const int more = std::min(extra, wanted[size_t(i)] - needed[size_t(i)]);
            widths[size_t(i)] += more;
            extra -= more;
        }
        // In that example the remaining 195 goes to the last panel, giving widths {130, 115, 255}.
        widths[size_t(n - 1)] += extra;
        return widths;
    }
    // Not every text fits: whole panels by importance, then one cut short, then none.
    int left = available;
    int shown = 0;
    for (int i : order) {
        const int spacing = shown > 0 ? kSpacing : 0;
        if (needed[size_t(i)] + spacing <= left) {
            widths[size_t(i)] = needed[size_t(i)];
            left -= needed[size_t(i)] + spacing;
            ++shown;
            continue;
        }
        const TGUI_StatusPanel* panel = FPanels[size_t(i)].Panel;
        // One wide letter plus an ellipsis, with the same margin; a panel with less room is
        // dropped rather than showing only dots.
        const int least =
            panel->fontMetrics().horizontalAdvance(QStringLiteral("W\u2026")) + 2 * panel->frameWidth() + 8;
        if (left - spacing >= least)
            widths[size_t(i)] = left - spacing;
        // The loop ends at the first panel that does not fit whole, so every later panel in the
        // order gets 0 even if it is narrow enough to fit in what is left.
        break;
    }
    return widths;
}

void TGUI_StatusPanels::Arrange() {
    // Panels are placed left to right in index order, not importance order, and x advances only
    // past shown panels, so a dropped panel leaves no gap.
    const std::vector<int> widths = Widths(width());
    QStringList dropped;
    TGUI_StatusPanel* lastShown = nullptr;
    int x = 0;
    for (int i = 0; i < Count(); ++i) {
        TGUI_StatusPanel* panel = FPanels[size_t(i)].Panel;
        const int w = widths[size_t(i)];
        if (w <= 0) {
            panel->hide();
            if (!panel->FullText().trimmed().isEmpty())
                dropped << panel->FullText().trimmed();
            continue;
        }
        panel->setGeometry(x, 0, w, height());
        panel->ShowFor(w);
        // The tip is cleared when the whole text shows, so a tip from an earlier, narrower layout
        // does not stay behind.
        panel->setToolTip(panel->Cut() ? panel->FullText().trimmed() : QString());
        panel->show();
        lastShown = panel;
        x += w + kSpacing;
    }
    // What does not show stays in reach: under the pointer on the last panel shown.
    if (lastShown && !dropped.isEmpty()) {
        QStringList tip;
        // The last shown panel's own cut text comes first, then each dropped text on its own line.
        if (!lastShown->toolTip().isEmpty())
            tip << lastShown->toolTip();
        lastShown->setToolTip((tip + dropped).join(QLatin1Char('\n')));
    }
}

QSize TGUI_StatusPanels::sizeHint() const {
    // Uses the same wanted widths as Widths, so at its size hint every panel gets its form width,
    // or its text width if that is larger.
    int width = kSpacing * std::max(0, Count() - 1);
    int height = 0;
    for (int i = 0; i < Count(); ++i) {
        const TItem& item = FPanels[size_t(i)];
        const int needed = item.Panel->NeededWidth();
        width += i == Count() - 1 ? needed : std::max(item.FormWidth, needed);
        height = std::max(height, item.Panel->sizeHint().height());
    }
    return {width, height};
}

QSize TGUI_StatusPanels::minimumSizeHint() const {
    // Room for the most important panel; the others give way.
    const int first = FImportance.isEmpty() ? 0 : FImportance.first();
    const TGUI_StatusPanel* panel = Panel(first);
    return {panel ? panel->NeededWidth() : 0, sizeHint().height()};
}

void TGUI_StatusPanels::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange();
}

void TGUI_StatusPanels::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A new program font: every text is measured again.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        Arrange();
    }
}
