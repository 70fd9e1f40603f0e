#pragma once
// A row of status panels for a status bar. Each panel has the width the form gives it while the
// row has room, gives way down to the width of its text in a narrower row, and the last panel
// takes what is left. Where even the texts do not fit (a large program font in a small window),
// the panels are served in their order of importance: each more important panel shows whole, the
// first one that no longer fits shows what fits of its text with an ellipsis, and the rest drop
// out; a cut or dropped text stays in the row's tool tip. Panels never draw over each other.
// Threads: window thread only.

#include <QLabel>
#include <QList>
#include <vector>

class TGUI_StatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit TGUI_StatusPanel(QWidget* parent = nullptr);
    // The text as set; text() is what shows (cut short with an ellipsis where the panel is narrow).
    QString FullText() const { return FFullText; }
    void SetFullText(const QString& text);
    bool Cut() const { return text() != FFullText; }
    // The width the whole text needs in the panel's font, frame and a little room included.
    int NeededWidth() const;
    // Shows as much of the text as the width allows.
    void ShowFor(int width);

    Qt::TextElideMode ElideMode = Qt::ElideMiddle;

private:
    QString FFullText;
};

class TGUI_StatusPanels : public QWidget {
    Q_OBJECT
public:
    explicit TGUI_StatusPanels(QWidget* parent = nullptr);

    // Adds a panel at the right end with the width the form gives it; the order of importance is
    // the order of adding unless SetImportance says otherwise.
    TGUI_StatusPanel* AddPanel(TGUI_StatusPanel* panel, int formWidth);
    // Panel indexes, most important first; panels not named come after, in their order.
    void SetImportance(const QList<int>& order);
    int Count() const { return int(FPanels.size()); }
    TGUI_StatusPanel* Panel(int index) const;
    void SetText(int index, const QString& text);
    QString Text(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kSpacing = 2;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct TItem {
        TGUI_StatusPanel* Panel;
        int FormWidth;
    };
    // The widths the panels get in a row of the given width (0: dropped).
    std::vector<int> Widths(int available) const;
    void Arrange();

    std::vector<TItem> FPanels;
    QList<int> FImportance;
};
