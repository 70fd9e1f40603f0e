#pragma once
// The template editor: edits the columns of the report templates (shown or not, width mode,
// width, alignment). A change goes into the template at once, so the next report is laid out
// with it; Save writes the template's file, Cancel reads it again. Closing the window with
// unsaved changes reads the file again as well, so the reports never keep a layout that the
// file does not hold. Threads: window thread only.

#include "Flow_Base.h"
#include "Flow_DialogGuard.h"

#include <QPointer>
#include <QString>
#include <functional>

class QTreeWidgetItem;
class TGUI_TemplateEditorDlg;
class TReport_ConfigItem;
class TReport_Configuration;

class TFlow_TemplateEditor : public TFlow_Base {
public:
    static constexpr int kWindowId = 39;

    TFlow_TemplateEditor();
    ~TFlow_TemplateEditor() override;

    void Execute();
    void UpdateTexts() override;

    // A template entry of the tree became the current template.
    void SelectTemplate(TReport_Configuration* configuration);
    // The grid row at the index became the current column.
    void SelectRow(int row);
    // False when the file could not be written (the director has been told); the changes then
    // stay and Save stays enabled.
    bool Save();
    void Cancel();

    TGUI_TemplateEditorDlg* Form() const;
    TReport_Configuration* CurrentTemplate() const { return FTemplate; }
    TReport_ConfigItem* CurrentColumn() const;
    bool Modified() const;
    // The template entries of the tree, in order.
    QList<TReport_Configuration*> TreeTemplates() const;

    // Tells the director that the save failed; tests watch it themselves.
    std::function<void(const QString& text)> ShowError;
    // The error box: while it is open the controller must not be freed.
    TFlow_DialogGuard Dialogs;

private:
    void HookEvents();
    void FillTree();
    void FillGrid(int focusedRow = -1);
    void WriteRow(int row);
    void ShowColumn();
    void ClearEditor();
    void EnableColumnEditor(bool enabled);
    void ApplyWidthMode();
    void VisibleChange();
    void Change();
    void ResetButtons();
    void DropChanges();

    QPointer<TGUI_TemplateEditorDlg> FForm;
    TReport_Configuration* FTemplate = nullptr; // of the catalogue, not owned
    int FColumn = -1;                           // index of the current column in FTemplate
    bool FLoading = false;                      // while false, editor changes are ignored
    bool FClosing = false;
};
