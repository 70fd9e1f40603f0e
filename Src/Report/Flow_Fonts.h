#pragma once
// The font list editor: picks the font families of a style class from the families offered in
// "Config/Fonts/FontList.ini". Created by the style sheet editor for one use; Execute waits
// until the window is answered. Threads: window thread only.

#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;
class TGUI_FontsDlg;

class TFlow_Fonts {
public:
    explicit TFlow_Fonts(QWidget* owner);
    ~TFlow_Fonts();
    TFlow_Fonts(const TFlow_Fonts&) = delete;
    TFlow_Fonts& operator=(const TFlow_Fonts&) = delete;

    // True when the user confirmed a changed selection; familyText then holds the selected
    // families joined with ", ". False leaves familyText as it was.
    bool Execute(QString& familyText);

    // The names of a CSS family list: commas separate, blanks around a name are dropped, a name
    // in double quotes may hold commas; two commas in a row give an empty name.
    static QStringList SplitFamilies(const QString& text);
    static QString JoinFamilies(const QStringList& names);

    // The check box of a listed family changed (the list's handler calls it once the item's
    // signal has returned): the name leaves or joins the end of the selection, the list is
    // filled again with the selection on top, Save is enabled.
    void CheckClick(const QString& name, bool checked);

    TGUI_FontsDlg* Form() const;
    const QStringList& Selected() const { return FSelected; }
    const QStringList& Offered() const { return FOffered; }

private:
    void LoadOffered();
    void FillList();
    void HookEvents();

    QPointer<TGUI_FontsDlg> FForm;
    QStringList FSelected;
    QStringList FOffered;
    bool FDone = false;
    bool FChanged = false;
    bool FFilling = false;
};
