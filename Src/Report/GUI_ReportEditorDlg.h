#pragma once
// The report page editor's window: the tree of report parts on the left, the page of the chosen
// part on the right (margins with their preview, orientation with its preview, logo, an empty
// page header page, footer fields), Save, Cancel and Close below. The controller
// (TFlow_ReportEditor) fills it, paints the previews and acts on its controls.
// Threads: window thread only.

#include "GUI_BaseForm.h"

#include <functional>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class QTreeWidget;

class TGUI_ReportEditorDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    static constexpr int kWindowId = 41;
    // Pages of cxPageControl, in the order of the tree.
    enum TPart { kPartMargins, kPartOrientation, kPartLogo, kPartHeader, kPartFooter, kPartCount };
    // Columns of cxFieldTable.
    enum TColumn { kColName, kColValue, kColWidth, kColAlign, kColCount };

    explicit TGUI_ReportEditorDlg(QWidget* parent = nullptr);
    ~TGUI_ReportEditorDlg() override;
    void AssignTextIds() override;
    // The alignment items (left, centre, right: index = alignment code) in the present language.
    void SetAlignmentTexts();

    // Paints paint box PB1 (the margin preview) or OB1 (the orientation preview).
    std::function<void(QWidget* box, QPainter& painter)> OnPaintBox;
    std::function<void()> OnCloseQuery;

    QGroupBox* pnlReportTree = nullptr;
    QTreeWidget* tvReportParts = nullptr;
    QGroupBox* pnlImageData = nullptr;
    QStackedWidget* cxPageControl = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnClose = nullptr;

    // margins (millimetres)
    QLabel* lMarginTop = nullptr;
    QLabel* lMarginBottom = nullptr;
    QLabel* lMarginLeft = nullptr;
    QLabel* lMarginRight = nullptr;
    QSpinBox* sedtMarginTop = nullptr;
    QSpinBox* sedtMarginBottom = nullptr;
    QSpinBox* sedtMarginLeft = nullptr;
    QSpinBox* sedtMarginRight = nullptr;
    QWidget* PB1 = nullptr;

    // orientation
    QRadioButton* rbPortrait = nullptr;
    QRadioButton* rbLandscape = nullptr;
    QFrame* pnlOrientation = nullptr;
    QWidget* OB1 = nullptr;

    // logo
    QLabel* iReportLogo = nullptr;
    QLabel* lImageHeightStr = nullptr;
    QLabel* lImageWidthStr = nullptr;
    QLabel* lFileSizeStr = nullptr;
    QLabel* lImageHeight = nullptr;
    QLabel* lImageWidth = nullptr;
    QLabel* lFileSize = nullptr;
    QPushButton* btnLoadNewLogo = nullptr;

    // footer fields
    QTableView* cxFieldTable = nullptr;
    QStandardItemModel* FieldModel = nullptr;
    QLabel* lFieldName = nullptr;
    QLabel* lFieldValue = nullptr;
    QLabel* lFieldWidth = nullptr;
    QLabel* lAllignment = nullptr;
    QLineEdit* edtFieldName = nullptr;
    QLineEdit* edtFieldValue = nullptr;
    QSpinBox* sedtFieldWidth = nullptr;
    QComboBox* cbAllignment = nullptr;
    QPushButton* btnAddField = nullptr;
    QPushButton* btnDeleteField = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
