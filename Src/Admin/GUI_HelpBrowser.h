#pragma once
// The page view of the help window: a text browser that reads every local page, picture and
// style sheet only from the help folder, checked on the file actually opened (symbolic links
// resolved), so a link in that folder that points elsewhere shows nothing. It keeps room for lines
// of a readable length, so a window beside it (the topic tree) gives way before the page does.
// Threads: window thread only.

#include <QString>
#include <QTextBrowser>

class TGUI_HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit TGUI_HelpBrowser(QWidget* parent = nullptr);

    // The folder pages are read from; the program folder's "Help/" at creation.
    QString Folder() const { return FFolder; }
    void SetFolder(const QString& folder) { FFolder = folder; }

    // Lines of this many average characters of the browser's font fit at least.
    static constexpr int kLeastLineChars = 30;

    QVariant loadResource(int type, const QUrl& name) override;
    QSize minimumSizeHint() const override;

private:
    QString FFolder;
};
