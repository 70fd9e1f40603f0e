#pragma once
// The template editor's window: the report templates in a tree on the left, the columns of the
// selected template in a grid, and below the grid the editor of the selected column (visible,
// width mode, width, alignment); Save, Cancel and Close at the bottom.
// Threads: window thread only.

#include "GUI_BaseForm.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QTableView;
class QTreeWidget;

class TGUI_TemplateEditorDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    static constexpr int kWindowId = 39;
    // Columns of the field grid.
    enum TColumn { kColName, kColMode, kColWidth, kColVisible, kColAlign, kColumnCount };

    explicit TGUI_TemplateEditorDlg(QWidget* parent = nullptr);
    ~TGUI_TemplateEditorDlg() override;
    void AssignTextIds() override;
    // The items of the two combo boxes in the current language.
    void TextComboItems();

    std::function<void()> OnCloseQuery;

    QGroupBox* pnlTemplateTree = nullptr;
    QGroupBox* pnlTemplateData = nullptr;
    QTreeWidget* tvTemplate = nullptr;
    QTableView* cxFieldTable = nullptr;
    QStandardItemModel* FieldModel = nullptr;
    QLabel *lEnabled = nullptr, *lWidthMode = nullptr, *lFieldWidth = nullptr, *lAllignment = nullptr;
    QLabel* lWidthModeValue = nullptr;
    QCheckBox* cbEnabled = nullptr;
    QComboBox* cbWidthMode = nullptr;
    QSpinBox* sedtFieldWidth = nullptr;
    QComboBox* cbAllignment = nullptr;
    QPushButton* btnUp = nullptr;
    QPushButton* btnDown = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};
