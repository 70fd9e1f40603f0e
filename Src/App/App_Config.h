#pragma once
// The user configuration of "Config/config.ini": language numbers, copies, report page layout,
// main-window placement, fonts, table and race-grid colours. Owned by the application object.
// Threads: window thread; the logo's file size may be read from the publisher thread.

#include <QColor>
#include <QFont>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TApp_LanguageList;
class TApp_PrinterList;
class TCore_Language;
class TCore_Logfile;

class TApp_Config {
public:
    // The main window's placement as stored: State 0 normal, 1 maximised (2 minimised, never stored).
    struct TPlacement {
        int Left = 20;
        int Top = 20;
        int Width = 800;
        int Height = 600;
        int State = 1;
    };

    explicit TApp_Config(const TCore_Language* language = nullptr);
    ~TApp_Config();
    TApp_Config(const TApp_Config&) = delete;
    TApp_Config& operator=(const TApp_Config&) = delete;

    // A missing file or key gives its default; an out-of-range value is clamped and logged.
    void LoadFromFile(const QString& fileName, TCore_Logfile* log = nullptr);
    // Creates the folder when missing; false (nothing written) when that or the write fails.
    bool SaveToFile(const QString& fileName);
    bool Save() { return SaveToFile(FFileName); }
    QString FileName() const { return FFileName; }

    // The main window applies a loaded placement and reports its own at a save.
    std::function<void(const TPlacement&)> OnApplyPlacement;
    std::function<TPlacement()> OnReadPlacement;
    const TPlacement& Placement() const { return FPlacement; }

    void BuildFont();
    void BuildGridFont();
    void BuildSymbolFont();
    void SetFontName(const QString& name);
    void SetFontSize(int size);
    void SetFontStyle(const QString& style);
    void SetFontColor(const QString& color);
    void SetGridFontName(const QString& name);
    void SetGridFontSize(int size);
    void SetGridFontStyle(const QString& style);
    void SetGridFontColor(const QString& color);

    QColor GetTableColor1() const;
    QColor GetTableColor2() const;
    void SetTableColor1(const QColor& c);
    void SetTableColor2(const QColor& c);
    QColor GetLockTimeColor() const;
    QColor GetLoopPassedColor() const;
    QColor GetMediumTimeColor() const;
    QColor GetRaceTimeOverColor() const;
    void SetLockTimeColor(const QColor& c);
    void SetLoopPassedColor(const QColor& c);
    void SetMediumTimeColor(const QColor& c);
    void SetRaceTimeOverColor(const QColor& c);
    static QColor HtmlToColor(const QString& html);
    // The style text of a font: "Standard", "Bold", "Kursiv", "Unterstrichen", "Durchgestrichen",
    // or for a combination those words joined by blanks ("Bold Kursiv").
    static QString StyleText(bool bold, bool italic, bool underline, bool strikeOut);
    // Sets the font dialog's styles from a style text; a text it does not know leaves them.
    static void StyleFromText(const QString& style, QFont& font);
    static QString ColorToHtml(const QColor& color);

    bool IsLandscape() const { return Orientation == 1; }
    void SetLandscape(bool landscape) { Orientation = landscape ? 1 : 0; }

    // Margins are stored in tenths.
    double GetMarginLeft() const { return MarginLeft / 10.0; }
    double GetMarginRight() const { return MarginRight / 10.0; }
    double GetMarginTop() const { return MarginTop / 10.0; }
    double GetMarginBottom() const { return MarginBottom / 10.0; }
    void SetMarginLeft(double x) { MarginLeft = Tenths(x); }
    void SetMarginRight(double x) { MarginRight = Tenths(x); }
    void SetMarginTop(double x) { MarginTop = Tenths(x); }
    void SetMarginBottom(double x) { MarginBottom = Tenths(x); }

    // The report charset; an empty setting is derived once from the locale's code page and kept.
    QString GetEncoding();
    static QString EncodingForCodePage(int codePage);

    QString GetLogoFileName() const;
    // A name inside the logo folder ("Template/Layout/Images/"); any other is refused (false) and
    // the name in use stays.
    bool SetLogoFileName(const QString& fileName);
    // Size of "Template/Layout/Images/" + logo in bytes; 0 when missing.
    qint64 GetLogoFileSize() const;

    TApp_LanguageList* LanguageList() const { return FLanguageList.get(); }
    TApp_PrinterList* PrinterList() const { return FPrinterList.get(); }

    int Program = 2;
    int Report = 2;
    int Voice = 2;
    // Copies of each print; the load keeps it within kMinCopies to kMaxCopies.
    static constexpr int kMinCopies = 1;
    static constexpr int kMaxCopies = 20;
    int DefaultCopies = 1;
    int MarginLeft = 10;
    int MarginRight = 5;
    int MarginTop = 31;
    int MarginBottom = 15;
    QString Encoding;
    int Orientation = 0;

    QString FontName = "MS Sans Serif";
    int FontSize = 8;
    QString FontStyle = "Standard";
    QString FontColor = "#000000";
    QString GridFontName = "MS Sans Serif";
    int GridFontSize = 8;
    QString GridFontStyle = "Standard";
    QString GridFontColor = "#000000";
    QString TableColorLine1 = "#FFFFFF";
    QString TableColorLine2 = "#D9E9FF";
    QString PresentColor = "#FFFF99";
    QString LoopPassed = "#FF0000";
    QString LockTime = "#FFFF99";
    QString MediumTime = "#DEDEDE";
    QString LostTime = "#FF8040";
    QString RaceTimeOver = "#7DFFFF";

    // Built from the settings above; the colour of a font is kept beside it.
    QFont Font;
    QColor FontQColor = Qt::black;
    QFont GridFont;
    QColor GridFontQColor = Qt::black;
    QFont SymbolFont; // "Wingdings" in the grid font's size and colour

private:
    static int Tenths(double x);
    static void ApplyStyle(QFont& font, const QString& style);
    // Sets exactly the named styles; false, with the font unchanged, for a word it does not know.
    static bool SetStyleWords(QFont& font, const QStringList& words);
    static inline const QStringList kStyleWords = {"Bold", "Kursiv", "Unterstrichen", "Durchgestrichen"};

    QString FFileName;
    TPlacement FPlacement;
    mutable QMutex FLogoMutex;
    QString FLogoFileName = "logo.gif";
    std::unique_ptr<TApp_LanguageList> FLanguageList;
    std::unique_ptr<TApp_PrinterList> FPrinterList;
};
