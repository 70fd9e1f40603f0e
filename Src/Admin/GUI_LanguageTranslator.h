#pragma once
// The translation editor's window: the sections of the language file on the left, the entries
// of one section (or the search hits, grouped by section) beside those of a comparison
// language, the text being edited and the comparison text below, and a status bar.
// Threads: window thread only.

#include "GUI_BaseForm.h"

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QStatusBar;
class QTableView;
class QToolButton;
class QTreeWidget;
class TGUI_StatusPanels;

class TGUI_LanguageTranslatorDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    static constexpr int kWindowId = 32;
    static constexpr int kPanelWidth = 250;
    // Translation grid columns, and search grid columns (the section groups the rows).
    enum { kColId, kColText, kColDefault };

    explicit TGUI_LanguageTranslatorDlg(QWidget* parent = nullptr);
    ~TGUI_LanguageTranslatorDlg() override;
    void AssignTextIds() override;

    // Slides the section panel in (its width grows to kPanelWidth) or out (then it is hidden).
    void SlidePanel(bool in);
    void SetStatus(int panel, const QString& text);
    QString Status(int panel) const;

    // Asked when the window is about to close; false keeps it open.
    std::function<bool()> OnCloseQuery;

    QWidget* pnlTree = nullptr;
    QListWidget* lbSections = nullptr;
    QLabel* lDefault = nullptr;
    QComboBox* cbDefaultLanguage = nullptr;
    QLineEdit* edtSearch = nullptr;
    QToolButton* btnClearSearch = nullptr;
    QStackedWidget* cxPageControl = nullptr;
    QTableView* cxTranslationTable = nullptr;
    QStandardItemModel* TranslationModel = nullptr;
    QTreeWidget* cxSearchTable = nullptr;
    QPlainTextEdit* mItemText = nullptr;
    QPlainTextEdit* mDefaultItemText = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnReload = nullptr;
    QPushButton* btnClose = nullptr;
    QStatusBar* StatusBar1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TGUI_StatusPanels* FPanels = nullptr; // the status bar's four panels
};
