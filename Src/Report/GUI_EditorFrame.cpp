#include "GUI_EditorFrame.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>

TGUI_EditorFrame TGUI_EditorFrame::Build(QWidget* form, const char* treeName, int treeStretch, int dataStretch) {
    TGUI_EditorFrame f;
    auto* outer = new QGridLayout(form);
    f.TreePanel = new QGroupBox(form);
    auto* treeLayout = new QHBoxLayout(f.TreePanel);
    f.Tree = new QTreeWidget(f.TreePanel);
    f.Tree->setObjectName(QString::fromLatin1(treeName));
    f.Tree->setHeaderHidden(true);
    f.Tree->setMinimumWidth(170);
    treeLayout->addWidget(f.Tree);
    f.DataPanel = new QGroupBox(form);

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

    outer->addWidget(f.TreePanel, 0, 0);
    outer->addWidget(f.DataPanel, 0, 1);
    outer->addLayout(buttons, 1, 0, 1, 2);
    outer->setColumnStretch(0, treeStretch);
    outer->setColumnStretch(1, dataStretch);
    return f;
}
