#pragma once
// The style sheet editor: edits one style class of the reports at a time. Save writes the class
// into StyleSheet.ini and then the reports' CSS file from all classes, so the next report page
// shows the change; Cancel shows the class as it is held again. Threads: window thread only.

#include "Flow_Base.h"
#include "Flow_DialogGuard.h"

#include <QPointer>
#include <QString>
#include <functional>

class TGUI_StyleSheetEditorDlg;
class TStyleSheet;

class TFlow_StyleSheetEditor : public TFlow_Base {
public:
    static constexpr int kWindowId = 40;

    TFlow_StyleSheetEditor();
    ~TFlow_StyleSheetEditor() override;

    void Execute();
    void UpdateTexts() override;

    // The tree entry at the index became the current class.
    void SelectClass(int index);
    // False when the class or the CSS file could not be written (the director has been told);
    // the editors then keep their values and Save stays enabled.
    bool Save();
    void Cancel();
    void ChooseColor(bool background);
    void ChooseFontFamily();

    TGUI_StyleSheetEditorDlg* Form() const;
    TStyleSheet* Current() const { return FCurrent; }
    bool Modified() const;

    // Tells the director that a write failed; tests watch it themselves.
    std::function<void(const QString& text)> ShowError;
    // The editor's open dialogs: while one is open the controller must not be freed.
    TFlow_DialogGuard Dialogs;

private:
    void HookEvents();
    void FillTree();
    void ShowClass();
    void EnableEditors(bool enabled);
    void Change();
    void ResetButtons();
    void Report(int textId, const QString& fileName);

    QPointer<TGUI_StyleSheetEditorDlg> FForm;
    TStyleSheet* FCurrent = nullptr; // a class of the manager, not owned
    bool FLoading = false;           // while false, editor changes are ignored
    bool FClosing = false;
};
