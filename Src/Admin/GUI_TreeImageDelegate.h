#pragma once
// Draws a tree node with the picture of the program's image list whose index the node carries
// (kTreeItemImageRole); a node without one, or with an index the list does not hold, is drawn
// without a picture. Threads: window thread only.

#include <QIcon>
#include <QStyledItemDelegate>

class TGUI_TreeImageDelegate : public QStyledItemDelegate {
public:
    explicit TGUI_TreeImageDelegate(QObject* parent = nullptr);

    // The picture of the image list at the index; null when the list has none there.
    static QIcon Image(int index);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
