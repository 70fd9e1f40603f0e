#pragma once
// The registry of open windows and controllers: translates every registered window by the
// text ids held on its controls, applies the configured fonts, re-translates everything when
// the language changes, and keeps window placements in "Config/FormRegistration/RegForm.ini".
// A control's text id is a property of the control (SetTextId); 0 or below keeps its text.
// Grid columns take their ids from a list held on the view (SetColumnTextIds).
// Threads: window thread only.

#include "Observer.h"
#include "Platform_IniFile.h"

#include <QFont>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QObject;
class QWidget;
class TApp_Config;
class TCore_Language;
class TFlow_Base;

class TCore_FormSetup {
public:
    // Attaches itself to the language (may be null in tests without translation).
    explicit TCore_FormSetup(TCore_Language* language);
    ~TCore_FormSetup();
    TCore_FormSetup(const TCore_FormSetup&) = delete;
    TCore_FormSetup& operator=(const TCore_FormSetup&) = delete;

    // The form setup the windows register with: the one alive, or null.
    static TCore_FormSetup* Current();

    static void SetTextId(QObject* control, int textId);
    static int TextIdOf(const QObject* control);
    // Text ids of the columns of a table or tree view, by column.
    static void SetColumnTextIds(QObject* view, const QList<int>& textIds);

    void RegisterForm(QWidget* window);
    void UnregisterForm(QWidget* window);
    void RegisterFlow(TFlow_Base* controller);
    void UnregisterFlow(TFlow_Base* controller);
    TCore_Language* Language() const { return FLanguage; }
    int FormCount() const { return int(FForms.size()); }
    int FlowCount() const { return int(FFlows.size()); }

    void RefreshAll();
    void TranslateComponent(QObject* component);
    void ApplyFonts(QWidget* window);

    void SaveFormPlacement(QWidget* window, int id);
    void RestoreFormPlacement(QWidget* window, int id);
    void RestoreFormPlacementDefault(QWidget* window, int id, int defaultHeight, int defaultWidth);
    static QString FormSectionName(int id);
    // Pulls an MDI frame's normal geometry inside the visible part of its area: grown to the size
    // its contents would like where the area has room (a larger program font), never larger than
    // the area, its title bar and buttons on screen; a form that needs more scrolls inside. A
    // restore does this itself; a frame without an area, or in one not laid out yet, stays.
    static void PullInsideArea(QWidget* frame);
    static QString PlacementFileName();

    // Where the fonts come from: the user configuration of the running program by default.
    void SetConfigSource(std::function<const TApp_Config*()> source) { FConfigSource = std::move(source); }

private:
    void LanguageChanged();
    QString Text(int id) const;
    void TranslateOne(QObject* control, const QString& text);
    void TranslateChildren(QObject* parent);

    TCore_Language* FLanguage;
    QList<QWidget*> FForms;    // not owned
    QList<TFlow_Base*> FFlows; // not owned
    std::unique_ptr<TObserver> FObserver;
    std::unique_ptr<TIniFile> FPlacement;
    std::function<const TApp_Config*()> FConfigSource;
};
