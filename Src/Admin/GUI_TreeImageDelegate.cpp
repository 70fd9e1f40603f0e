/*
 * Decorates tree nodes with pictures from the core's image library: initStyleOption lets the base
 * class fill the option, then uses the node's kTreeItemImageRole value as an index into the
 * library through Image and sets that picture as a 16 by 16 decoration.
 */
#include "GUI_TreeImageDelegate.h"

#include "Core.h"
#include "Core_ImageLibrary.h"
#include "Race_Utils.h"

#include <QPixmap>

TGUI_TreeImageDelegate::TGUI_TreeImageDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QIcon TGUI_TreeImageDelegate::Image(int index) {
    const TCore_ImageLibrary* library = Core ? Core->ImageLibrary() : nullptr;
    const TImageEntry* entry = library ? library->Items(index) : nullptr;
    return entry && !entry->Bitmap.isNull() ? QIcon(QPixmap::fromImage(entry->Bitmap)) : QIcon();
}

void TGUI_TreeImageDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant image = index.data(kTreeItemImageRole);
    if (!image.isValid())
        return;
    // A missing core, library, entry or bitmap gives a null icon, which leaves the base option as
    // it was.
    const QIcon icon = Image(image.toInt());
    if (icon.isNull())
        return;
    option->icon = icon;
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->decorationSize = QSize(16, 16);
}
