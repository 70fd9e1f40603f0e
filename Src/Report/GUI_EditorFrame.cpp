/*
 * Builds the shared editor layout on a form and returns pointers to its widgets: a scrolling body
 * holds the tree and data panels side by side, with a button row under it. The returned struct
 * owns nothing, because each widget has a Qt parent.
 */
#include "GUI_EditorFrame.h"

#include "GUI_ItemWidth.h"
#include "GUI_ScrollBody.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TGUI_EditorFrame TGUI_EditorFrame::Build(QWidget* form, const char* treeName, int treeStretch, int dataStretch) {
    TGUI_EditorFrame f;
    auto* outer = new QVBoxLayout(form);
    // The panels scroll in a window too small for them; the buttons below stay in view.
    auto* body = new TGUI_ScrollBody(form);
    auto* panels = new QHBoxLayout(body->Content());
    panels->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(body, 1);
    f.TreePanel = new QGroupBox(body->Content());
    auto* treeLayout = new QHBoxLayout(f.TreePanel);
    f.Tree = new QTreeWidget(f.TreePanel);
    f.Tree->setObjectName(QString::fromLatin1(treeName));
    f.Tree->setHeaderHidden(true);
    // Every entry's name shows whole.
    TGUI_ItemWidth::Keep(f.Tree, TGUI_ItemWidth::kAtLeast, 170);
    treeLayout->addWidget(f.Tree);
    f.DataPanel = new QGroupBox(body->Content());

    // The buttons are parented to the form and not to the scroll body, so they stay outside the
    // area that scrolls.
    auto button = [form](const char* name) {
        auto* b = new QPushButton(form);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    f.Save = button("btnSave");
    f.Cancel = button("btnCancel");
    f.Close = button("btnClose");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(f.Save);
    buttons->addWidget(f.Cancel);
    buttons->addWidget(f.Close);

    // The stretches set the ratio of spare width; for example, 1 and 2 give the data panel two
    // thirds of it.
    panels->addWidget(f.TreePanel, treeStretch);
    panels->addWidget(f.DataPanel, dataStretch);
    outer->addLayout(buttons);
    return f;
}
