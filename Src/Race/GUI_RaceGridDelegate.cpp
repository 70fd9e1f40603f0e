#include "GUI_RaceGridDelegate.h"

#include "App_Config.h"
#include "Core_RaceResults.h"
#include "GUI_RaceGridModel.h"

#include <QApplication>
#include <QPainter>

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

TGUI_RaceGridDelegate::TGUI_RaceGridDelegate(QObject* parent) : QStyledItemDelegate(parent) {
    FColors.Font = QApplication::font();
}

QColor TGUI_RaceGridDelegate::CellColor(quint8 state, int row, int column, bool selected, const TColors& colors) {
    const QColor alternating = row % 2 == 0 ? colors.Line1 : colors.Line2;
    if (column == TGUI_RaceGridModel::kInfo) {
        if (state == TCore_RaceResults::kRunning)
            return alternating;
        if (state == TCore_RaceResults::kBlocked)
            return colors.LockTime;
    }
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
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.font = FColors.Font;
    opt.fontMetrics = QFontMetrics(opt.font);
    const bool selected = opt.state & QStyle::State_Selected;
    const quint8 state = quint8(index.data(TGUI_RaceGridModel::kStateRole).toInt());
    const QColor background = CellColor(state, index.row(), index.column(), selected, FColors);
    if (background.isValid()) {
        // A cell with a colour of its own shows it also inside the selection.
        opt.state &= ~QStyle::State_Selected;
        opt.backgroundBrush = background;
        opt.palette.setColor(QPalette::Text, FColors.Text);
    }
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    if (index.column() != TGUI_RaceGridModel::kProgress) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        return;
    }
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    QStyleOptionProgressBar bar;
    bar.rect = opt.rect.adjusted(3, 3, -3, -3);
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = std::clamp(index.data(Qt::EditRole).toInt(), 0, 100);
    bar.textVisible = false;
    bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    bar.palette = opt.palette;
    bar.palette.setColor(QPalette::Highlight, QColor(0x2E, 0x8B, 0x3A));
    style->drawControl(QStyle::CE_ProgressBar, &bar, painter, opt.widget);
}

QSize TGUI_RaceGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    opt.font = FColors.Font;
    opt.fontMetrics = QFontMetrics(opt.font);
    return QStyledItemDelegate::sizeHint(opt, index);
}
