#pragma once
// The frame that the report editors share: a tree in a panel on the left, a panel for the
// selected entry's data on the right, both scrolling in a window too small for them, and Save,
// Cancel and Close below, always in view. Threads: window thread only.

class QGroupBox;
class QPushButton;
class QTreeWidget;
class QWidget;

struct TGUI_EditorFrame {
    QGroupBox* TreePanel = nullptr;
    QTreeWidget* Tree = nullptr;
    QGroupBox* DataPanel = nullptr;
    QPushButton* Save = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* Close = nullptr;

    // Lays the frame out on the form; the stretches share the width between the panels.
    static TGUI_EditorFrame Build(QWidget* form, const char* treeName, int treeStretch, int dataStretch);
};
