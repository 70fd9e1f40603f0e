#pragma once
// The name form of a new language: its name and the file it is kept in. The file name follows
// the name as it is typed and stays editable. No close box: OK or Cancel answers it.
// Threads: window thread only.

#include "GUI_BaseForm.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TGUI_LanguageNameDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    explicit TGUI_LanguageNameDlg(QWidget* parent = nullptr);
    void AssignTextIds() override;

    void edtLanguagePropertiesChange(const QString& name);
    void btnOkClick();
    void btnCancelClick();
    // Shows why OK was not taken; the form grows until the whole text shows.
    void ShowProblem(const QString& text);

    bool Closed = false;
    bool Accepted = false;
    // Asked on OK; an answer of false keeps the form open.
    std::function<bool()> OnAccept;

    QLabel* lLanguage = nullptr;
    QLineEdit* edtLanguage = nullptr;
    QLabel* lFileName = nullptr;
    QLineEdit* edtFileName = nullptr;
    QLabel* lProblem = nullptr; // why OK was not taken
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
