#pragma once
// The language selection's controller: lists the configured languages with the one in use
// checked, lets the race director choose one (OK selects it at once), add a new one as a copy
// of the English file, and remove an added one. The application object waits for it.
// Threads: window thread only.

#include "GUI_Language.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QWidget;
class TApp_Language;
class TApp_LanguageList;

// Shows the name form over the owner and waits for it: a new language with the typed name, a
// file name of the languages folder that no language of the list uses, and number -1; null on
// Cancel. The form is freed in both cases.
std::unique_ptr<TApp_Language> AskLanguageName(QWidget* owner, const TApp_LanguageList* list);

class TFlow_Language {
public:
    static constexpr int kBuiltInCount = 4;

    TFlow_Language();
    ~TFlow_Language();
    TFlow_Language(const TFlow_Language&) = delete;
    TFlow_Language& operator=(const TFlow_Language&) = delete;

    void Fill();
    // Returns once OK, Cancel or the close box answered the dialog.
    void WaitClosed();
    void ListClick(int index);
    void OkClick();
    void CancelClick();
    void AddClick();
    void RemoveClick();

    bool Done() const { return FDone; }
    int Chosen() const { return FChosen; }
    TGUI_LanguageDlg* Form() const { return FForm; }

    // The name form and the confirmation of a removal; tests answer them.
    std::function<std::unique_ptr<TApp_Language>()> AskName;
    std::function<bool(const QString& text)> Confirm;

private:
    TApp_LanguageList* List() const;

    QPointer<TGUI_LanguageDlg> FForm;
    int FChosen = 0;
    bool FDone = false;
};
