#pragma once
// The style sheet editor's window: the style classes in a tree on the left, the editors of the
// selected class on the right (font colour, style, size and family, the four borders,
// background colour, text indent, line height), Save, Cancel and Close below.
// Threads: window thread only.

#include "GUI_BaseForm.h"

#include <functional>

class QCheckBox;
class QColor;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

class TGUI_StyleSheetEditorDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    static constexpr int kWindowId = 40;

    explicit TGUI_StyleSheetEditorDlg(QWidget* parent = nullptr);
    ~TGUI_StyleSheetEditorDlg() override;
    void AssignTextIds() override;
    // The two font-style items in the current language.
    void TextFontStyles();

    // The colour dialog; tests put their own answer in place.
    std::function<bool(QColor& color)> ColorDialog;
    std::function<void()> OnCloseQuery;

    QGroupBox* pnlStyleSheetTree = nullptr;
    QGroupBox* pnlStyleSheetData = nullptr;
    QTreeWidget* tvStyleSheet = nullptr;
    QLabel *lFontColor = nullptr, *lFontStyle = nullptr, *lFontSize = nullptr, *lFontFamiliy = nullptr;
    QLabel *lBorderTop = nullptr, *lBorderButtom = nullptr, *lBorderLeft = nullptr, *lBorderReight = nullptr;
    QLabel *lBackgroundColor = nullptr, *lTextIdent = nullptr, *lLineHeight = nullptr;
    QLineEdit* edtFontColor = nullptr;
    QPushButton* btnFontColor = nullptr;
    QComboBox* cbFontStyle = nullptr;
    QSpinBox* sedtFontSize = nullptr;
    QLineEdit* edtFontFamiliy = nullptr;
    QPushButton* btnFontFamily = nullptr;
    QCheckBox *cbBorderTop = nullptr, *cbBorderButtom = nullptr, *cbBorderLeft = nullptr, *cbBorderReight = nullptr;
    QLineEdit* edtBackgroundColor = nullptr;
    QPushButton* btnBackgroundColor = nullptr;
    QSpinBox* sedtTextIdent = nullptr;
    QSpinBox* sedtLineHeight = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};
