#pragma once
// Shows a form as a child window of the main window (an MDI sub-window that is freed when it is
// closed), or as a window of its own when there is no main window (tests, tools).
// Threads: window thread only.

class QMdiSubWindow;
class QObject;
class QWidget;

class TGUI_ChildWindow {
public:
    // Returns the sub-window, or nullptr when the form shows on its own.
    static QMdiSubWindow* Show(QWidget* form, bool maximized);
    // Frees the form and the sub-window that holds it (either may already be gone).
    static void Free(QWidget* form);
    // Gives a control its text id and its text at once (re-translated on a language change).
    static void SetTextId(QObject* control, int textId);
};
