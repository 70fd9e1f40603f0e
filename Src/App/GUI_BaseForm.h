#pragma once
// Base of the program's windows: a form is a widget shown as an MDI child (the caller puts it
// into a QMdiSubWindow) or on its own. It sets the text ids of its controls in AssignTextIds,
// registers with the form setup in FormCreate, and keeps a caption that is re-translated on a
// language change (caption modes: fixed text, text id, or text id used as a format for one to
// three texts). With a placement id it restores its placement in FormCreate (and again on its MDI
// frame when it is put into one) and saves it when closed, and once more when destroyed without
// having been closed. Enter and Escape work as in a dialog: Enter clicks the push button that has
// the focus, else the form's default button; Escape clicks the form's escape button (its Cancel or
// Close). A key the form does not take goes on to its owner; a multi-line text keeps its Enter.
// Threads: window thread only.

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>

class QPushButton;

class TGUI_BaseFormDlg : public QWidget {
    Q_OBJECT
public:
    explicit TGUI_BaseFormDlg(QWidget* parent = nullptr);
    ~TGUI_BaseFormDlg() override;

    // The text of the id in the language of the form setup (the core's language without one).
    static QString LanguageText(int id);

    // Derived windows call this at the end of their constructor.
    void FormCreate();
    void FormDestroy();

    virtual void AssignTextIds() {}
    virtual void UpdateCaption();
    virtual void SetCaptionText(const QString& text, int number);
    virtual void SetCaptionId(int textId, int number);
    virtual void SetCaptionFmt1(int textId, const QString& arg1, int number);
    virtual void SetCaptionFmt2(int textId, const QString& arg1, const QString& arg2, int number);
    virtual void SetCaptionFmt3(int textId, const QString& arg1, const QString& arg2, const QString& arg3, int number);

    int CaptionMode() const { return FCaptionMode; }
    int CaptionTextId() const { return FCaptionTextId; }
    int CaptionNumber() const { return FCaptionNumber; }
    bool IsOpen() const { return FOpen; }

    // Window id of the placement in "Config/FormRegistration/RegForm.ini" (-1: none), and the
    // default size used while no placement is stored.
    void SetPlacement(int windowId, int defaultHeight = 600, int defaultWidth = 900);
    int PlacementId() const { return FPlacementId; }
    // Applies the stored placement (or the default size) to the window, or to its MDI frame once
    // it has one; false without a placement id or a form setup.
    bool RestorePlacement();

    // The button Escape clicks; none leaves Escape to the owner.
    void SetEscapeButton(QAbstractButton* button) { FEscapeButton = button; }
    QAbstractButton* EscapeButton() const { return FEscapeButton; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetCaptionArgs(int mode, int textId, const QString& a1, const QString& a2, const QString& a3, int number);
    // The button Enter clicks: the focused push button, else the default one; nullptr for none.
    QPushButton* EnterButton() const;

    bool FInternal = false;
    int FCaptionNumber = 0;
    int FCaptionTextId = -1;
    int FCaptionMode = -1;
    QString FCaptionArg1, FCaptionArg2, FCaptionArg3;
    bool FOpen = false;
    bool FRegistered = false;
    int FPlacementId = -1;
    int FDefaultHeight = 600;
    int FDefaultWidth = 900;
    QPointer<QAbstractButton> FEscapeButton;
};
