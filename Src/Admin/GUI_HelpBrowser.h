#pragma once
// The page view of the help window: a text browser that reads every local page, picture and
// style sheet only from the help folder, checked on the file actually opened (symbolic links
// resolved), so a link in that folder that points elsewhere shows nothing. It keeps room for lines
// of a readable length, so a window beside it (the topic tree) gives way before the page does.
// A heading breaks between its words only: where its longest word is wider than a line of the
// page, the heading is set smaller, down to the size of the page's text, as far as the word needs.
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

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Sets each heading of the page as large as its style asks, or smaller as its longest word needs.
    void FitHeadings();

    QString FFolder;
    bool FFitting = false;
};
