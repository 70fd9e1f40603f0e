#pragma once
// The program's message box: an icon and a title by kind, a text, a row of buttons chosen by
// a bit mask, and an optional help button that opens a help topic and leaves the box open.
// Enter presses the focused button (OK, else Yes, when none has the focus), Escape the answer that
// cancels (Cancel, else No, else Abort, else a lone button); the close box does nothing. A question
// whose OK or Yes deletes or abandons data (kind kDestructive) gives the cancelling answer the
// default and the focus, so that Enter keeps the data as Escape does. A shutdown of the program
// answers every box. Threads: window thread only.

#include <QDialog>
#include <QList>
#include <functional>

class QLabel;
class QPushButton;

namespace MessageKind {
constexpr quint8 kWarning = 0;
constexpr quint8 kInformation = 1;
constexpr quint8 kError = 2;
constexpr quint8 kConfirmation = 3;
// A confirmation whose OK or Yes deletes or abandons data: titled as one, with the warning icon,
// and the cancelling answer is the default.
constexpr quint8 kDestructive = 4;
} // namespace MessageKind

namespace MessageButton {
constexpr quint16 kOk = 0x0001;     // result 0, the default button
constexpr quint16 kCancel = 0x0002; // result 1
constexpr quint16 kYes = 0x0004;    // result 2
constexpr quint16 kNo = 0x0008;     // result 3
constexpr quint16 kAbort = 0x0010;  // result 4
constexpr quint16 kRetry = 0x0020;  // result 5
constexpr quint16 kIgnore = 0x0040; // result 6
constexpr quint16 kAll = 0x0080;    // result 7
constexpr quint16 kHelp = 0x0400;   // opens the help topic, the box stays open
} // namespace MessageButton

class TGUI_MessageDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpCode = 10;

    explicit TGUI_MessageDlg(QWidget* parent = nullptr);

    void Prepare(const QString& text, quint8 kind, int helpId, quint16 buttonMask);
    QPushButton* AddButton(const QString& caption, int code);
    void ButtonClick(QPushButton* button);
    quint8 Execute();

    const QList<QPushButton*>& Buttons() const { return FButtons; }
    QLabel* TextLabel() const { return FText; }
    QLabel* Icon() const { return FIcon; }
    bool Closed() const { return FClosed; }
    quint8 Result() const { return FResult; }

    // Replaces the core's help system for the help button (tests); empty restores it.
    static void SetHelpHandler(std::function<void(int)> handler);

    // The code Escape answers with; -1 when no button cancels (Yes and All, say).
    int EscapeCode() const;
    // The button Enter presses while no other has been given the focus; nullptr when none.
    QPushButton* DefaultButton() const;
    // The answer a shutdown gives: the one that takes no action and lets the program end. No where
    // there is one (a heat stays, edits are not saved), else the answer of Escape, else the first
    // button.
    int ShutdownCode() const;
    // The program is ending (SIGTERM, logout): every open box is closed with its shutdown answer,
    // and a box shown from now on returns that answer at once; its text goes to the main log
    // either way. The number of boxes closed.
    static int BeginShutdown();
    // Boxes show again (the window that began the shutdown is gone).
    static void EndShutdown();
    static bool ShuttingDown();

    // Escape: the cancelling answer, when the box has one.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The shutdown's answer: the text to the main log, the shutdown code as result.
    void AnswerForShutdown();
    QPushButton* ButtonOf(int code) const;

    QWidget* FPanel;
    QLabel* FText = nullptr;
    QLabel* FIcon = nullptr;
    QList<QPushButton*> FButtons;
    bool FClosed = false;
    quint8 FResult = 0;
    int FHelpId = 0;
    quint8 FKind = MessageKind::kWarning;
};

// Shows the box modally and returns the result code of the button pressed. A mask without any
// closing button gets the OK button, so the box can always be closed.
quint8 ShowMessageDlg(const QString& text, quint8 kind, quint16 buttonMask, int helpId);
