/*
 * Paints each race-grid cell in one pass: CellColor picks the background from the row's state and
 * the column, and paint fills it. The progress column then gets a bar, and any other column its
 * text, laid out through ShownText. Text layouts and their cut flags are cached in FShown at row *
 * column count + column and reused while value and width stay the same. SetColors empties that
 * cache, and CellCut and CutCellCount only read what the last paints stored. paint reads rows
 * straight from a TGUI_RaceGridModel and uses the index's data roles for any other model.
 */
#include "GUI_RaceGridDelegate.h"

#include "App_Config.h"
#include "Core_RaceResults.h"
#include "GUI_RaceGridModel.h"

#include <QApplication>
#include <QPainter>

// Without a config, the font is the application font and the colours keep the struct's defaults.
TGUI_RaceGridDelegate::TColors TGUI_RaceGridDelegate::TColors::FromConfig(const TApp_Config* config) {
    TColors colors;
    colors.Font = QApplication::font();
    if (!config)
        return colors;
    colors.Line1 = config->GetTableColor1();
    colors.Line2 = config->GetTableColor2();
    colors.RaceTimeOver = config->GetRaceTimeOverColor();
    colors.MediumTime = config->GetMediumTimeColor();
    colors.LoopPassed = config->GetLoopPassedColor();
    colors.LockTime = config->GetLockTimeColor();
    colors.Font = config->GridFont;
    colors.Text = config->GridFontQColor;
    return colors;
}

TGUI_RaceGridDelegate::TGUI_RaceGridDelegate(QObject* parent)
    : QStyledItemDelegate(parent), FMetrics(QApplication::font()) {
    FColors.Font = QApplication::font();
}

void TGUI_RaceGridDelegate::SetColors(const TColors& colors) {
    FColors = colors;
    // The metrics must measure in the new font. The cached layouts and cut flags belong to the old
    // font, so they are dropped and rebuilt as cells are painted again.
    FMetrics = QFontMetrics(FColors.Font);
    FShown.clear();
}

bool TGUI_RaceGridDelegate::CellCut(int row, int column) const {
    const size_t at = size_t(row) * TGUI_RaceGridModel::kColumnCount + size_t(column);
    // False for negative or out-of-range coordinates and for cells not painted since the last
    // SetColors.
    return row >= 0 && column >= 0 && column < TGUI_RaceGridModel::kColumnCount && at < FShown.size() && FShown[at].Cut;
}

// Rows that were never painted count as not cut.
int TGUI_RaceGridDelegate::CutCellCount(int rowCount) const {
    int count = 0;
    for (int row = 0; row < rowCount; ++row)
        for (int column = 0; column < TGUI_RaceGridModel::kColumnCount; ++column)
            count += CellCut(row, column) ? 1 : 0;
    return count;
}

const TGUI_RaceGridDelegate::TShownText& TGUI_RaceGridDelegate::ShownText(int row, int column, const QString& text,
                                                                          int width) const {
    const size_t at = size_t(row) * TGUI_RaceGridModel::kColumnCount + size_t(column);
    // The cache grows on demand. It is mutable because paint is const.
    if (at >= FShown.size())
        FShown.resize(at + 1);
    TShownText& shown = FShown[at];
    // Reused only when both value and width match. A column resize therefore lays out every cell
    // of that column again.
    if (shown.Width == width && shown.Text == text)
        return shown;
    shown.Text = text;
    shown.Width = width;
    const int full = FMetrics.horizontalAdvance(text);
    shown.Cut = full > width;
    // Example: a 100 px text in 80 px of room is marked cut and elided on the right to fit 80 px.
    // A negative width is treated as 0.
    const QString visible = shown.Cut ? FMetrics.elidedText(text, Qt::ElideRight, std::max(0, width)) : text;
    // paint uses this width to right-align or centre the text.
    shown.ShownWidth = shown.Cut ? FMetrics.horizontalAdvance(visible) : full;
    shown.Shown = QStaticText(visible);
    shown.Shown.setTextFormat(Qt::PlainText);
    shown.Shown.setPerformanceHint(QStaticText::AggressiveCaching);
    // Prepared once for the grid font, so that drawing does not lay the text out again. paint sets
    // the same font before drawing.
    shown.Shown.prepare(QTransform(), FColors.Font);
    return shown;
}

void TGUI_RaceGridDelegate::DrawBar(QPainter* painter, const QRect& cell, int progress) const {
    // A 3 px inset, a 1 px grey frame and a near-white inside are filled with green in proportion
    // to progress. Example: an inside width of 100 px at progress 45 gives 45 px. Values beyond
    // 0..100 are clamped. Cells too small for a frame get no bar.
    const QRect frame = cell.adjusted(3, 3, -3, -3);
    if (frame.width() < 3 || frame.height() < 3)
        return;
    painter->fillRect(frame, QColor(0xA0, 0xA0, 0xA0));
    const QRect inside = frame.adjusted(1, 1, -1, -1);
    painter->fillRect(inside, QColor(0xFA, 0xFA, 0xFA));
    const int filled = inside.width() * std::clamp(progress, 0, 100) / 100;
    if (filled > 0)
        painter->fillRect(QRect(inside.left(), inside.top(), filled, inside.height()), QColor(0x2E, 0x8B, 0x3A));
}

QColor TGUI_RaceGridDelegate::CellColor(quint8 state, int row, int column, bool selected, const TColors& colors) {
    // Even rows use Line1 and odd rows Line2.
    const QColor alternating = row % 2 == 0 ? colors.Line1 : colors.Line2;
    // These info-cell colours are returned before the selection check, so they stay visible in a
    // selected row.
    if (column == TGUI_RaceGridModel::kInfo) {
        if (state == TCore_RaceResults::kRunning)
            return alternating;
        if (state == TCore_RaceResults::kBlocked)
            return colors.LockTime;
    }
    // An invalid colour tells paint to use the palette's highlight. A selected row thus loses its
    // finished, overdue or before-start colour.
    if (selected)
        return {};
    switch (state) {
    case TCore_RaceResults::kFinished:
        return colors.RaceTimeOver;
    case TCore_RaceResults::kOverdue:
        return colors.MediumTime;
    case TCore_RaceResults::kBeforeStart:
        return colors.LoopPassed;
    default:
        return alternating;
    }
}

void TGUI_RaceGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const auto* model = qobject_cast<const TGUI_RaceGridModel*>(index.model());
    const int row = index.row();
    const int column = index.column();
    // Null when the model is another type or the row is out of range; the state, bar value and
    // text then come from data roles.
    const TRace_GridModel::TRow* values = model ? model->Row(row) : nullptr;
    const quint8 state = values ? values->State : quint8(index.data(TGUI_RaceGridModel::kStateRole).toInt());
    const bool selected = option.state & QStyle::State_Selected;
    QColor background = CellColor(state, row, column, selected, FColors);
    QColor text = FColors.Text;
    if (!background.isValid()) {
        // A cell with a colour of its own shows it also inside the selection.
        const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        background = option.palette.color(group, QPalette::Highlight);
        text = option.palette.color(group, QPalette::HighlightedText);
    }
    painter->fillRect(option.rect, background);
    if (column == TGUI_RaceGridModel::kProgress) {
        // The progress column's DisplayRole is empty, so the fallback reads the bar value from
        // EditRole.
        DrawBar(painter, option.rect, values ? values->Progress : index.data(Qt::EditRole).toInt());
        return;
    }
    const QString value = values ? model->CellText(row, column) : index.data().toString();
    if (value.isEmpty())
        return;
    const QRect room = option.rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
    const TShownText& shown = ShownText(row, column, value, room.width());
    const Qt::Alignment align = TGUI_RaceGridModel::CellAlignment(column);
    int x = room.left();
    if (align & Qt::AlignRight)
        x = room.right() + 1 - shown.ShownWidth;
    else if (align & Qt::AlignHCenter)
        x = room.left() + (room.width() - shown.ShownWidth) / 2;
    // Centred vertically by the font's line height.
    const int y = room.top() + (room.height() - FMetrics.height()) / 2;
    if (painter->font() != FColors.Font)
        painter->setFont(FColors.Font);
    painter->setPen(text);
    painter->drawStaticText(QPoint(x, y), shown.Shown);
}

// The size is measured in the grid font, so rows and columns follow the configured font rather
// than the view's own.
QSize TGUI_RaceGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    opt.font = FColors.Font;
    opt.fontMetrics = QFontMetrics(opt.font);
    return QStyledItemDelegate::sizeHint(opt, index);
}
