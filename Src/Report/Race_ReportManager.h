#pragma once
// Writes the HTML report pages: each writer lets its builder make the sections of a page, puts
// them into the page template in place of the placeholders (one pass, so no value is searched
// again) and saves the page below "Reports" of the program folder. A writer returns the page's
// full file name, or "-" when no complete page was written (the reason goes to the log).
// Heat pages and lap lists never replace an existing file: a second page of the same second
// gets a distinct name. Threads: window thread.

#include "Report_Heat.h"
#include "Report_LapList.h"
#include "Report_PageTemplate.h"

#include <QStringList>
#include <memory>

class TCore_RaceManager;
class TKVX_Group;
class TKVX_Section;
class TKVX_UserAdds;
class TReport_ConfigManager;

// The texts of one page that go in place of the placeholders; all HTML.
struct TReport_PageSections {
    QString Title, EventName, CreditText, HeaderHtml, InfoHtml;
    QString Data, AddOn1, AddOn2, AddOn3, AddOn4;
    // What the page holds, in plain text: the name of its print jobs (see PageText).
    QString PrintTitle;

    static TReport_PageSections FromBuilder(const TReport_Base& builder);
};

class TRace_ReportManager {
public:
    // Loads Template/Report/template.html of the program folder.
    TRace_ReportManager(const TReport_ConfigManager* templates, TReport_TextLookup texts);

    // A manager on the core's services: its column templates and language, the report charset
    // and logo of the user configuration, the lap-list grid of the parameters and the printed
    // page of the lap grids (each read at the time of the call, defaults where a service is missing).
    static std::unique_ptr<TRace_ReportManager> CreateFromCore();
    // Re-reads column templates, charset, logo, lap-list grid and the lap grids' page from the core.
    void TakeCoreSettings();
    // The page the reports print on, as the lap grids of heat pages are counted for it: the paper
    // of the window side (A4 without one) turned to the report page's orientation, within its
    // left and right margins, and the font sizes of the style sheet's table header (tableheader)
    // and lap times (tabledata1, tabledata2).
    static TReport_GridPage CoreGridPage();
    // The language texts of the core, looked up when a text is needed.
    static TReport_TextLookup CoreTexts();
    // Event name and elapsed heat time of the race manager, host and track of the race settings.
    static TReport_PageInfo CorePageInfo();
    // The race manager writes the page of each finished qualifying heat through a manager on the
    // core's services, which lives as long as the race manager's hook.
    static void AttachTo(TCore_RaceManager& raceManager);

    bool LoadTemplate(const QString& fileName);
    const TReport_PageTemplate& PageTemplate() const { return FTemplate; }

    // The charset of the pages ("windows-1252" unless set) and the logo under Template/Layout/Images.
    void SetEncoding(const QString& charset) { FEncoding = charset; }
    QString Encoding() const { return FEncoding; }
    void SetLogoFileName(const QString& name) { FLogoFileName = name; }
    QString LogoFileName() const { return FLogoFileName; }
    // The grid of the lap lists ([LapReport] Rows and Cols).
    void SetLapListSize(int rows, int cols);
    // The printed page the lap grids of heat pages are counted for.
    void SetGridPage(const TReport_GridPage& page) { FGridPage = page; }
    const TReport_GridPage& GridPage() const { return FGridPage; }

    // The writers on the race structures: the group's current heat, read from its members and
    // table "laps". page: event name, host and track names and the elapsed heat time.
    QString CreateOnlineReport(const TKVX_Section* section, const TKVX_Group& group, quint8 reportMode,
                               const TReport_PageInfo& page);
    QString CreateLapListReport(const TKVX_Group& group, const TKVX_UserAdds& entry, const TReport_PageInfo& page);
    // The training heat page with the practice ranking's top ten (section's training standings),
    // and the final heat page; page.ReportBaseName names the event's folder.
    QString CreatePracticeHeatReport(TKVX_Section* section, const TKVX_Group& group, quint8 reportMode,
                                     const TReport_PageInfo& page);
    QString CreateFinalHeatReport(TKVX_Section* section, const TKVX_Group& group, quint8 reportMode,
                                  const TReport_PageInfo& page);
    // The section's practice ranking and final ranking pages; "-" without the scheme or when
    // the ranking cannot be built.
    QString CreatePracticeRanking(TKVX_Section* section, const TReport_PageInfo& page);
    QString CreateFinalRanking(TKVX_Section* section, const TReport_PageInfo& page);

    // Qualifying heat page: Reports/MMddyyyy_hhmmss.html.
    QString CreateOnlineReport(const TReport_HeatInput& heat, quint8 reportMode);
    // Reports/<dd_mm_yyyy>/<driver>/LapList [hhmmss].html.
    QString CreateLapListReport(const TReport_LapListInput& lapList);
    // Reports/<event>/<section>/Practice/P_h<group>_r<heat>.html; topTenHtml is the practice
    // ranking's top-ten section.
    QString CreatePracticeHeatReport(const TReport_HeatInput& heat, quint8 reportMode, const QString& reportBaseName,
                                     const QString& sectionShortText, int groupNumber, int heatNumber,
                                     const QString& topTenHtml);
    // Reports/<event>/<section>/Final/F_<fileTag>_r<heat>.html.
    QString CreateFinalHeatReport(const TReport_HeatInput& heat, quint8 reportMode, const QString& reportBaseName,
                                  const QString& sectionShortText, const QString& fileTag, int heatNumber);
    // Reports/<event>/<section>/Ranking/P_Ranking.html and F_Ranking.html: the ranking builder's
    // page texts with its ranking section as data. The current ranking replaces the last one.
    QString CreatePracticeRanking(const TReport_Base& ranking, const QString& rankingHtml,
                                  const QString& reportBaseName, const QString& sectionShortText);
    QString CreateFinalRanking(const TReport_Base& ranking, const QString& rankingHtml, const QString& reportBaseName,
                               const QString& sectionShortText);

    // The page text for a page this many folder levels below the program folder. The logo is
    // linked by the path of its file with every link resolved, and only when that file lies in
    // Template/Layout/Images; otherwise the page links no logo. A print title goes into the head
    // as <meta name="print-title"> (kPrintTitleMeta), where a template has a head.
    QString PageText(const TReport_PageSections& sections, int depth) const;
    static constexpr const char* kPrintTitleMeta = "print-title";
    // The print titles of the pages: the heat page names the heat's results, its group and its
    // start (the time of writing without a start); the lap list the driver, his transponder, his
    // group and the time of writing; a ranking its kind, its section and the time of writing.
    QString HeatPrintTitle(const TReport_HeatInput& heat) const;
    QString LapListPrintTitle(const TReport_LapListInput& lapList) const;
    QString RankingPrintTitle(int kindTextId, const QString& sectionShortText) const;
    // The page text in the configured charset; characters it lacks become character references.
    QByteArray EncodePage(const QString& page) const;

    // A file or folder name from outside text: the file-name cleaner's replacements, control
    // characters dropped, never empty, never a path.
    static QString SafeName(const QString& text);
    static QString RelativePrefix(int depth);

private:
    enum class TWriteMode { NewFile, Replace };
    // Creates Reports/<folders...>, writes the page and returns its file name, or "-".
    QString WritePage(const QStringList& folders, const QString& fileName, const TReport_PageSections& sections,
                      TWriteMode mode) const;

    const TReport_ConfigManager* FTemplates; // not owned
    TReport_TextLookup FTexts;
    TReport_PageTemplate FTemplate;
    QString FEncoding = QStringLiteral("windows-1252");
    QString FLogoFileName = QStringLiteral("logo.gif");
    int FLapRows = TReport_LapList::kDefaultRows;
    int FLapCols = TReport_LapList::kDefaultCols;
    TReport_GridPage FGridPage;
};
