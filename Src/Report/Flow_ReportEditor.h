#pragma once
// The report page editor's controller: the page margins with a live preview of the printed page,
// the page orientation, the report logo and the footer fields. Margins, orientation and logo go
// into the user configuration ("Config/config.ini"), the footer fields into
// "Config/Report/Footer.ini" through the footer manager. One part is edited at a time: while a
// change is unsaved the tree is locked until Save or Cancel. Threads: window thread only.

#include "Flow_Base.h"
#include "Flow_DialogGuard.h"
#include "GUI_ReportEditorDlg.h"
#include "GUI_ReportViewer.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QPainter;
class QTimer;
class QWidget;
class TApp_Config;
class TData_Interface;
class TReport_Footer;
class TReport_FooterManager;

class TFlow_ReportEditor : public TFlow_Base {
public:
    static constexpr int kWindowId = 41;
    static constexpr int kPreviewIntervalMs = 500;

    // Each null takes the running program's: the application's configuration, the core's footer
    // manager (or one of its own on "Config/Report/Footer.ini") and the core's peer blackboard.
    explicit TFlow_ReportEditor(TApp_Config* config = nullptr, TReport_FooterManager* footers = nullptr,
                                TData_Interface* dataInterface = nullptr);
    ~TFlow_ReportEditor() override;

    void Execute();
    void UpdateTexts() override;

    // The tree's click on a part (0 margins, 1 orientation, 2 logo, 3 header, 4 footer fields).
    void SelectPart(int part);
    int SelectedPart() const { return FPart; }
    // Stores the selected part; false, with the director told why, when nothing could be stored.
    bool Save();
    void Cancel();
    void LoadNewLogo();
    void AddField();
    void DeleteField();
    // One tick of the preview timer.
    void PreviewTimer();

    TGUI_ReportEditorDlg* Form() const { return FForm; }
    bool Modified() const { return FModified; }
    double MarginTop() const { return FMarginTop; }
    double MarginBottom() const { return FMarginBottom; }
    double MarginLeft() const { return FMarginLeft; }
    double MarginRight() const { return FMarginRight; }
    TReport_Footer* CurrentField() const { return FCurrentField; }
    QString NewLogoPath() const { return FNewLogoPath; }
    // The first printed page as the previews show it, and the viewer that lays it out.
    const QImage& PreviewImage() const { return FPreview; }
    TGUI_ReportViewer& Viewer() { return FViewer; }
    QTimer* Timer() const { return FTimer.get(); }

    // The picture-open dialog (a file name, or empty when cancelled) and the message box; tests
    // answer them themselves.
    std::function<QString()> ChooseLogoFile;
    std::function<void(const QString& text)> ShowError;
    // The editor's open dialogs: while one is open the controller must not be freed.
    TFlow_DialogGuard Dialogs;

private:
    void HookEvents();
    void FillTree();
    void LoadPart(int part);
    void LoadMargins();
    void LoadOrientation();
    void LoadLogo();
    void LoadFooterFields();
    // The fields as the file has them, with the focused row's field shown again.
    void ReloadFooterFields();
    void FillFieldTable();
    void SetFieldRow(int row, const TReport_Footer& field);
    void FieldRowChanged(int row);
    void FieldEdited();
    void ShowField(const TReport_Footer* field);
    void MarginChanged(QObject* spin, int value);
    void OrientationClicked(bool landscape);
    void MarkModified();
    void ResetButtons();
    void Render();
    void Paint(QWidget* box, QPainter& painter);
    QString FailureText(int textId, const QString& fileName) const;
    void Tell(const QString& text);
    void Close();

    TApp_Config* FConfig;            // not owned
    TReport_FooterManager* FFooters; // not owned, or FOwnFooters
    TData_Interface* FDataInterface; // not owned
    std::unique_ptr<TReport_FooterManager> FOwnFooters;
    QPointer<TGUI_ReportEditorDlg> FForm;
    std::unique_ptr<QTimer> FTimer;
    TGUI_ReportViewer FViewer;
    QImage FPreview;
    QImage FLogo;
    double FMarginTop = 0;
    double FMarginBottom = 0;
    double FMarginLeft = 0;
    double FMarginRight = 0;
    bool FLandscape = false; // the orientation the previews show
    QString FNewLogoPath;
    TReport_Footer* FCurrentField = nullptr;
    int FPart = 0;
    // The change handlers of the editing controls act only while this is set; it is cleared
    // while the controller fills the controls itself.
    bool FHandlersOn = false;
    bool FModified = false;
    bool FClosing = false;
};
