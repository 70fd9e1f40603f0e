#pragma once
// Shows a form as a child window of the main window (an MDI sub-window), or as a window of its
// own when there is no main window (tests, tools).
// A child window opens whole inside the visible area: at its stored placement when the form has
// a placement id (its stored or default size, a stored place outside the area pulled back in),
// otherwise at its own size over the window that was current when it opened (its owner), grown to
// what its contents would like where the area has room. A shown window grows again when its
// contents come to want more room, and comes back inside when the area shrinks under it (the
// participant list shown, a smaller main window). It is never maximised because another window is; when it is
// freed its owner comes back to the front.
// Threads: window thread only.

#include <Qt>

class QMdiSubWindow;
class QObject;
class QWidget;

class TGUI_ChildWindow {
public:
    // Returns the sub-window, freed when it is closed, or nullptr when the form shows on its own.
    static QMdiSubWindow* Show(QWidget* form, bool maximized);
    // The same with the frame's window flags given (a form on its own keeps its flags), for a
    // sub-window that its caller frees (with Free) instead of a close.
    static QMdiSubWindow* ShowKept(QWidget* form, Qt::WindowFlags flags);
    // Frees the form and the sub-window that holds it (either may already be gone). The form goes
    // first, so that it still sees its frame when it saves its placement.
    static void Free(QWidget* form);
    // The sub-window that was current when this one opened, while it is still open.
    static QMdiSubWindow* OwnerOf(const QMdiSubWindow* frame);
    // Gives a control its text id and its text at once (re-translated on a language change).
    static void SetTextId(QObject* control, int textId);

private:
    static QMdiSubWindow* Open(QWidget* form, bool maximized, Qt::WindowFlags flags, bool deleteOnClose);
};
