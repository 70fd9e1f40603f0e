#pragma once
// The person administration window: the person tree on the left, the person grid with its
// search panel in the middle, the person and transponder tabs below it and the buttons.
// The controller fills and reads it. Threads: window thread only.

#include "GUI_BaseForm.h"

#include <functional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QSpinBox;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QTreeView;

class TGUI_UserAdministrationDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    static constexpr int kWindowId = 12;
    enum TColumn { kColumnID, kColumnName, kColumnPrename, kColumnLocation, kColumnCount };

    explicit TGUI_UserAdministrationDlg(QWidget* parent = nullptr);
    ~TGUI_UserAdministrationDlg() override;
    void AssignTextIds() override;

    // A date edit shows this date as empty.
    static QDate NoDate();

    std::function<void()> OnCloseQuery;

    QTreeView* tvClubs = nullptr;
    QStandardItemModel* TreeModel = nullptr;
    QTableView* cxUserTable = nullptr;
    QStandardItemModel* UserModel = nullptr;   // one record per person, in fill order
    QSortFilterProxyModel* UserView = nullptr; // display order: by last name
    QLabel* pnlSearch = nullptr;
    QTabWidget* cxPageControl = nullptr;
    QWidget* cxTabSheet1 = nullptr;
    QWidget* cxTabSheet2 = nullptr;
    QWidget* cxTabSheet3 = nullptr;

    QLineEdit* edtName = nullptr;
    QLineEdit* edtPrename = nullptr;
    QLineEdit* edtAddress = nullptr;
    QLineEdit* edtZipCode = nullptr;
    QLineEdit* edtLocation = nullptr;
    QLineEdit* edtPhone = nullptr;
    QLineEdit* edtEMail = nullptr;
    QDateEdit* dedtBirthday = nullptr;
    QDateEdit* dedtIssueDate = nullptr;
    QSpinBox* sedtValidity = nullptr;
    QLineEdit* edtExhibitor = nullptr;
    QLineEdit* edtTransponder = nullptr;
    QLineEdit* edtFrequency = nullptr;
    QCheckBox* cbDSM = nullptr;

    QPushButton* btnSave = nullptr;
    QPushButton* btnAddUser = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* btnClose = nullptr;

    // Every edit of both tabs, for enabling them together.
    QList<QWidget*> Edits() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void KeepGridRoom();

    QLabel* FLabels[14] = {};
};
