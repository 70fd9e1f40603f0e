/*
 * Turns race data into HTML report pages under the program's Reports folder. AttachTo creates a
 * manager from Core and installs five hooks on the race manager. Each hook refreshes the settings
 * from Core and passes the page info taken from CorePageInfo. A creation method gets its input
 * from TReport_RaceData, runs a builder and copies the builder's sections into
 * TReport_PageSections. WritePage then fills the loaded template, encodes the text for the
 * configured charset and writes the file. Every creation path returns the written file's name, or
 * "-" after logging why the page was not written.
 */
#include "Race_ReportManager.h"

#include "App_Config.h"
#include "ConfinedFile.h"
#include "Conversions.h"
#include "Core.h"
#include "Core_Language.h"
#include "Core_Logfile.h"
#include "Core_Parameter.h"
#include "Core_RaceConfig.h"
#include "Core_RaceManager.h"
#include "Core_StyleSheetManager.h"
#include "Core_TextIds.h"
#include "KVX_Event.h"
#include "KVX_Group.h"
#include "KVX_Section.h"
#include "Platform_Clock.h"
#include "Platform_CodePage.h"
#include "Platform_ProgramFolder.h"
#include "Platform_SaveFile.h"
#include "Report_Log.h"
#include "Report_RaceData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPageSize>

Q_LOGGING_CATEGORY(lcReportManager, "quendra.report.manager")

namespace {
// Why a page was not written goes to the program's main log as well.
void LogFailure(const QString& text) {
    ReportWarning(lcReportManager(), text);
}

// Returned in place of a file name whenever a page is not written.
const QString kFailed = QStringLiteral("-");
const QString kReports = QStringLiteral("Reports");
} // namespace

// Only the credit text is escaped here; the title, event name, header and info are taken as the
// builder made them. Data, the add-ons and the print title stay empty for the caller to fill.
TReport_PageSections TReport_PageSections::FromBuilder(const TReport_Base& builder) {
    TReport_PageSections s;
    s.Title = builder.Title;
    s.EventName = builder.EventName;
    s.CreditText = builder.CreditText.toHtmlEscaped();
    s.HeaderHtml = builder.HeaderHtml;
    s.InfoHtml = builder.InfoHtml;
    return s;
}

TRace_ReportManager::TRace_ReportManager(const TReport_ConfigManager* templates, TReport_TextLookup texts)
    : FTemplates(templates), FTexts(std::move(texts)) {
    // A failed load is only logged. WritePage then refuses every page while the template is empty.
    LoadTemplate(TProgramFolder::File(QStringLiteral("Template\\Report\\template.html")));
}

std::unique_ptr<TRace_ReportManager> TRace_ReportManager::CreateFromCore() {
    // Without Core the manager has no templates, but the text lookup still works, answering "#"
    // plus the id.
    auto manager = std::make_unique<TRace_ReportManager>(Core ? Core->ReportConfigManager() : nullptr, CoreTexts());
    manager->TakeCoreSettings();
    return manager;
}

// Without Core every current setting stays. Encoding and logo change only when an application
// config exists, and the lap list size only when parameters exist.
void TRace_ReportManager::TakeCoreSettings() {
    if (!Core)
        return;
    FTemplates = Core->ReportConfigManager();
    if (TApp_Config* config = Core->AppConfig()) {
        FEncoding = config->GetEncoding();
        FLogoFileName = config->GetLogoFileName();
    }
    if (const TCore_Parameter* parameter = Core->Parameter())
        SetLapListSize(parameter->Rows, parameter->Cols);
    FGridPage = CoreGridPage();
}

// The usable page width is the paper width in pixels minus the left and right margins, which are
// given in centimetres. Paper comes from the window hooks; if that is empty, A4 is used, turned
// for landscape. For example, A4 landscape measures about 842 by 595 points, so 842 points is
// converted before the margins are taken off.
TReport_GridPage TRace_ReportManager::CoreGridPage() {
    TReport_GridPage page;
    if (!Core)
        return page;
    if (const TApp_Config* config = Core->AppConfig()) {
        const bool landscape = config->IsLandscape();
        QSizeF paper = Core->WindowHooks() ? Core->WindowHooks()->ReportPaperPoints(landscape) : QSizeF();
        if (paper.isEmpty()) {
            paper = QPageSize(QPageSize::A4).size(QPageSize::Point);
            if (landscape)
                paper.transpose();
        }
        page.WidthPx = TReport_GridPage::PointsPx(paper.width()) -
                       TReport_GridPage::CmPx(config->GetMarginLeft() + config->GetMarginRight());
    }
    if (const TCore_StyleSheetManager* styles = Core->StyleSheetManager()) {
        double header = 0, times = 0;
        // The largest size among classes named tableheader (any case) sets the header font, and
        // the largest among tabledata1 and tabledata2 sets the time font. With no match, or a size
        // of 0, the page default stays.
        for (int i = 0; i < styles->Count(); ++i) {
            const TStyleSheet* style = styles->Item(i);
            if (style->ClassName.compare(QLatin1String("tableheader"), Qt::CaseInsensitive) == 0)
                header = std::max(header, double(style->FontSize));
            else if (style->ClassName.compare(QLatin1String("tabledata1"), Qt::CaseInsensitive) == 0 ||
                     style->ClassName.compare(QLatin1String("tabledata2"), Qt::CaseInsensitive) == 0)
                times = std::max(times, double(style->FontSize));
        }
        if (header > 0)
            page.HeaderFontPx = TReport_GridPage::PointsPx(header);
        if (times > 0)
            page.TimeFontPx = TReport_GridPage::PointsPx(times);
    }
    return page;
}

TReport_TextLookup TRace_ReportManager::CoreTexts() {
    // Core is read when the lookup is called, not when it is created. Without Core or a language,
    // id 17 yields "#17".
    return
        [](int id) { return Core && Core->Language() ? Core->Language()->GetText(id) : QStringLiteral("#%1").arg(id); };
}

TReport_PageInfo TRace_ReportManager::CorePageInfo() {
    // Each field keeps its default when Core, the race manager, the event or the race config is
    // missing.
    TReport_PageInfo page;
    if (!Core)
        return page;
    if (const TCore_RaceManager* race = Core->RaceManager()) {
        if (const TKVX_Event* event = race->Event()) {
            page.EventName = event->Name;
            page.ReportBaseName = event->ReportBaseName();
        }
        page.HeatElapsedSeconds = race->ElapsedSeconds();
    }
    if (const TCore_RaceConfig* config = Core->RaceConfig()) {
        page.HostName = config->HostName;
        page.TrackName = config->TrackName;
    }
    return page;
}

void TRace_ReportManager::AttachTo(TCore_RaceManager& raceManager) {
    // The unique_ptr becomes a shared_ptr that every lambda copies, so the manager lives as long
    // as any installed hook does.
    std::shared_ptr<TRace_ReportManager> manager = CreateFromCore();
    TCore_RaceManager::THooks& hooks = raceManager.Hooks();
    // The heat hooks answer "-" for a null group before touching the manager; the ranking hooks
    // take no group.
    hooks.CreateOnlineReport = [manager](TKVX_Section* section, TKVX_Group* group, quint8 mode) {
        if (!group)
            return kFailed;
        // Refreshed on every call, so configuration changes made after attaching apply to the next
        // page.
        manager->TakeCoreSettings();
        return manager->CreateOnlineReport(section, *group, mode, CorePageInfo());
    };
    hooks.CreatePracticeHeatReport = [manager](TKVX_Section* section, TKVX_Group* group, quint8 mode) {
        if (!group)
            return kFailed;
        manager->TakeCoreSettings();
        return manager->CreatePracticeHeatReport(section, *group, mode, CorePageInfo());
    };
    hooks.CreateFinalHeatReport = [manager](TKVX_Section* section, TKVX_Group* group, quint8 mode) {
        if (!group)
            return kFailed;
        manager->TakeCoreSettings();
        return manager->CreateFinalHeatReport(section, *group, mode, CorePageInfo());
    };
    hooks.CreatePracticeRanking = [manager](TKVX_Section* section) {
        manager->TakeCoreSettings();
        return manager->CreatePracticeRanking(section, CorePageInfo());
    };
    hooks.CreateFinalRanking = [manager](TKVX_Section* section) {
        manager->TakeCoreSettings();
        return manager->CreateFinalRanking(section, CorePageInfo());
    };
}

bool TRace_ReportManager::LoadTemplate(const QString& fileName) {
    if (!FTemplate.Load(fileName)) {
        LogFailure(QStringLiteral("cannot read the page template %1").arg(fileName));
        return false;
    }
    return true;
}

void TRace_ReportManager::SetLapListSize(int rows, int cols) {
    FLapRows = rows;
    FLapCols = cols;
}

QString TRace_ReportManager::RelativePrefix(int depth) {
    // Depth 3 gives "../../../"; a negative depth gives an empty prefix.
    return QStringLiteral("../").repeated(std::max(depth, 0));
}

QString TRace_ReportManager::SafeName(const QString& text) {
    // After the cleaner no separator or dot is left, so no name can climb out of its folder.
    QString s = MakeFileName(text);
    s.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    // If cleaning removes everything, "-" stands in so the folder or file still gets a name.
    return s.isEmpty() ? QStringLiteral("-") : s;
}

QString TRace_ReportManager::PageText(const TReport_PageSections& s, int depth) const {
    // WritePage passes one level for Reports plus one per subfolder. A ranking under three
    // subfolders gets "../../../../", which leads from the page's folder back to the program
    // folder, where the Template links start.
    const QString prefix = RelativePrefix(depth);
    // A browser follows links the program refuses: the page names the very file checked here,
    // links resolved, or no picture at all.
    QString logo;
    // The logo appears only if a name is set and the check confirms it inside the images folder.
    // The link is relative to the page and escaped.
    if (!FLogoFileName.isEmpty())
        if (const std::optional<QString> checked =
                CheckedNameInsideFolder(TProgramFolder::File(QStringLiteral("Template/Layout/Images/")), FLogoFileName))
            logo = prefix + QStringLiteral("Template/Layout/Images/") + checked->toHtmlEscaped();
    // Each placeholder is paired with its value; the footer is always empty.
    const TReport_PageTemplate::TPairs pairs = {
        {QStringLiteral("[$CSS_REFERENZ]"), prefix + QStringLiteral("Template/Layout/CSS/kvx.css")},
        {QStringLiteral("[$REPORT_ENCODING]"), FEncoding.toHtmlEscaped()},
        {QStringLiteral("[$REPORT_TITLE]"), s.Title},
        {QStringLiteral("[$EVEMT_NAME]"), s.EventName},
        {QStringLiteral("[$KVX_INFO]"), s.CreditText},
        {QStringLiteral("[$REPORT_HEADER]"), s.HeaderHtml},
        {QStringLiteral("[$REPORT_LOGO]"), logo},
        {QStringLiteral("[$REPORT_INFO]"), s.InfoHtml},
        {QStringLiteral("[$REPORT_DATA]"), s.Data},
        {QStringLiteral("[$REPORT_ADDON_1]"), s.AddOn1},
        {QStringLiteral("[$REPORT_ADDON_2]"), s.AddOn2},
        {QStringLiteral("[$REPORT_ADDON_3]"), s.AddOn3},
        {QStringLiteral("[$REPORT_ADDON_4]"), s.AddOn4},
        {QStringLiteral("[$REPORT_FOOTER]"), QString()},
    };
    QString page = FTemplate.Fill(pairs);
    // Every value above is escaped, so the first end of a head is the template's own.
    const qsizetype head = page.indexOf(QLatin1String("</head>"), 0, Qt::CaseInsensitive);
    // The print title goes in as a meta element just before the first "</head>". If there is no
    // print title or no head end, no meta is added.
    if (!s.PrintTitle.isEmpty() && head >= 0)
        page.insert(head, QStringLiteral("<meta name=\"%1\" content=\"%2\">\r\n")
                              .arg(QLatin1String(kPrintTitleMeta), s.PrintTitle.toHtmlEscaped()));
    return page;
}

namespace {
QString PrintTime(const QDateTime& time) {
    // Day.month.year, then 24-hour time with seconds.
    return time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

// The parts that are not empty, joined by dashes.
QString TitleOf(const QStringList& parts) {
    // Parts are trimmed, and blank ones dropped: {"Results", " ", "A"} gives "Results - A".
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty())
            kept << part.trimmed();
    return kept.join(QStringLiteral(" - "));
}
} // namespace

QString TRace_ReportManager::HeatPrintTitle(const TReport_HeatInput& heat) const {
    // The heat's own start time is used when known, otherwise the current time.
    const QDateTime time = heat.Page.HeatStart ? *heat.Page.HeatStart : TClock::Current().Now();
    return TitleOf({ReportText(FTexts, TextId::kTemplateHeatResults), heat.GroupTitleText, PrintTime(time)});
}

QString TRace_ReportManager::LapListPrintTitle(const TReport_LapListInput& lapList) const {
    // The transponder is appended in brackets only when it is not blank.
    QString driver = ReportText(FTexts, TextId::kLapsOf) + QLatin1Char(' ') + lapList.FullName.trimmed();
    if (!lapList.Transponder.trimmed().isEmpty())
        driver += QStringLiteral(" (%1)").arg(lapList.Transponder.trimmed());
    return TitleOf({driver, lapList.GroupTitleText, PrintTime(TClock::Current().Now())});
}

QString TRace_ReportManager::RankingPrintTitle(int kindTextId, const QString& sectionShortText) const {
    return TitleOf({ReportText(FTexts, kindTextId), sectionShortText, PrintTime(TClock::Current().Now())});
}

QByteArray TRace_ReportManager::EncodePage(const QString& page) const {
    // Trimmed and lower-cased, so " UTF-8 " and "utf8" both take the UTF-8 path.
    const QString charset = FEncoding.trimmed().toLower();
    if (charset == QLatin1String("utf-8") || charset == QLatin1String("utf8"))
        return page.toUtf8();
    std::function<bool(QChar)> fits;
    bool cp1252 = false;
    if (charset == QLatin1String("windows-1252") || charset == QLatin1String("cp1252")) {
        fits = [](QChar c) { return TCodePage::CanEncode(c); };
        cp1252 = true;
    } else if (charset == QLatin1String("iso-8859-1") || charset == QLatin1String("latin1")) {
        fits = [](QChar c) { return c.unicode() < 0x100; };
    } else {
        // Any other charset: ASCII, which every charset of the settings shares.
        fits = [](QChar c) { return c.unicode() < 0x80; };
    }
    QString text;
    text.reserve(page.size());
    // Characters the charset holds are copied; every other one becomes a numeric character
    // reference. For latin1, "€" (U+20AC) becomes "&#8364;". A surrogate pair is joined first, so
    // U+1F600 becomes one "&#128512;", not two references.
    for (qsizetype i = 0; i < page.size(); ++i) {
        const QChar c = page.at(i);
        if (fits(c)) {
            text += c;
            continue;
        }
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < page.size() && page.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, page.at(i + 1));
            ++i;
        }
        text += QStringLiteral("&#%1;").arg(quint32(code));
    }
    // After the loop only characters that pass the charset's test remain, so Latin-1 conversion
    // loses nothing for the latin1 and ASCII cases; cp1252 goes through the code page encoder.
    return cp1252 ? TCodePage::Encode(text) : text.toLatin1();
}

QString TRace_ReportManager::WritePage(const QStringList& folders, const QString& fileName,
                                       const TReport_PageSections& sections, TWriteMode mode) const {
    if (FTemplate.IsEmpty()) {
        LogFailure(QStringLiteral("no page template: the report is not written"));
        return kFailed;
    }
    // The subfolders are appended and the path is cleaned, so any ".." is resolved before the
    // check. A level of ".." turns Reports/.. into the Reports folder's parent, which fails the
    // check.
    QString folder = TProgramFolder::File(kReports);
    const QString root = QDir::cleanPath(folder);
    for (const QString& level : folders)
        folder += QLatin1Char('/') + level;
    folder = QDir::cleanPath(folder);
    if (folder != root && !folder.startsWith(root + QLatin1Char('/'))) {
        LogFailure(QStringLiteral("report folder %1 lies outside %2").arg(folder, root));
        return kFailed;
    }
    // mkpath creates every missing level at once.
    if (!QDir().mkpath(folder)) {
        LogFailure(QStringLiteral("cannot create the report folder %1").arg(folder));
        return kFailed;
    }
    // Depth is 1 for Reports plus one per subfolder, matching how deep the page lies below the
    // program folder.
    const QByteArray bytes = EncodePage(PageText(sections, 1 + int(folders.size())));
    const QString base = folder + QLatin1Char('/') + fileName;

    // Replace always writes the same name, so a newer page overwrites the older one. The syncing
    // runs from the page's folder up to the program folder, which is the parent of Reports.
    if (mode == TWriteMode::Replace) {
        const QString name = base + QStringLiteral(".html");
        QString error;
        // The page and the folders made for it reach the disk before the finish deletes the
        // heat's rows that the page replaces.
        if (!SaveFileWhole(name, bytes, &error) || !SyncFolders(folder, QFileInfo(root).path(), &error)) {
            LogFailure(QStringLiteral("cannot write %1: %2").arg(name, error));
            return kFailed;
        }
        return name;
    }

    // Claim a name that no report holds yet; the page is written whole (and on the disk) or
    // removed again.
    for (int n = 1; n < 1000; ++n) {
        // For base P_h3_r2, the names tried are P_h3_r2.html, then P_h3_r2_2.html, and so on up to
        // _999. A name that already exists is skipped, not overwritten.
        const QString name = n == 1 ? base + QStringLiteral(".html") : base + QStringLiteral("_%1.html").arg(n);
        QString error;
        const TNewFileResult result = SaveNewFile(name, bytes, &error);
        if (result == TNewFileResult::Exists)
            continue;
        if (result == TNewFileResult::Failed || !SyncFolders(folder, QFileInfo(root).path(), &error)) {
            LogFailure(QStringLiteral("writing %1 failed: %2").arg(name, error));
            QFile::remove(name);
            return kFailed;
        }
        return name;
    }
    // All 999 names are taken.
    LogFailure(QStringLiteral("no free report name for %1").arg(base));
    return kFailed;
}

QString TRace_ReportManager::CreateOnlineReport(const TKVX_Section* section, const TKVX_Group& group, quint8 reportMode,
                                                const TReport_PageInfo& page) {
    // These overloads turn core race data into builder input and call the input-based overload of
    // the same name.
    return CreateOnlineReport(TReport_RaceData::HeatInput(section, group, page, FTexts), reportMode);
}

QString TRace_ReportManager::CreateLapListReport(const TKVX_Group& group, const TKVX_UserAdds& entry,
                                                 const TReport_PageInfo& page) {
    return CreateLapListReport(TReport_RaceData::LapListInput(group, entry, page));
}

QString TRace_ReportManager::CreatePracticeHeatReport(TKVX_Section* section, const TKVX_Group& group, quint8 reportMode,
                                                      const TReport_PageInfo& page) {
    if (!section)
        return kFailed;
    const TReport_HeatInput heat = TReport_RaceData::HeatInput(section, group, page, FTexts, reportMode);
    // The top ten come with the page when the ranking can be built; the heat page does not wait on it.
    QString topTen;
    // The top ten comes from the practice ranking. Without a training input, or if the table fails
    // to build, the heat page is written with the second add-on empty.
    if (const std::optional<TReport_TrainingInput> ranking = TReport_RaceData::TrainingInput(section, page, FTexts)) {
        TReport_TrainingTable table(FTemplates, FTexts);
        if (table.Build(*ranking))
            topTen = table.TopTenHtml();
    }
    // The group number and current heat number name the file.
    return CreatePracticeHeatReport(heat, reportMode, page.ReportBaseName, section->ShortText, int(group.Number),
                                    int(TReport_RaceData::CurrentHeatNumber(group)), topTen);
}

QString TRace_ReportManager::CreateFinalHeatReport(TKVX_Section* section, const TKVX_Group& group, quint8 reportMode,
                                                   const TReport_PageInfo& page) {
    if (!section)
        return kFailed;
    const TReport_HeatInput heat = TReport_RaceData::HeatInput(section, group, page, FTexts, reportMode);
    // The file tag comes from the group, chosen by the section's final type; the heat number names
    // the run.
    return CreateFinalHeatReport(heat, reportMode, page.ReportBaseName, section->ShortText,
                                 group.FileTag(TReport_RaceData::FinalTypeOf(section)),
                                 int(TReport_RaceData::CurrentHeatNumber(group)));
}

QString TRace_ReportManager::CreatePracticeRanking(TKVX_Section* section, const TReport_PageInfo& page) {
    const std::optional<TReport_TrainingInput> input = TReport_RaceData::TrainingInput(section, page, FTexts);
    if (!input) {
        LogFailure(QStringLiteral("no training scheme: the practice ranking is not written"));
        return kFailed;
    }
    TReport_TrainingTable table(FTemplates, FTexts);
    if (!table.Build(*input)) {
        LogFailure(QStringLiteral("the practice ranking could not be built"));
        return kFailed;
    }
    // The practice ranking uses the table's full HTML, while the final ranking below takes its
    // ResultHtml.
    return CreatePracticeRanking(table, table.FullHtml(), page.ReportBaseName, section->ShortText);
}

QString TRace_ReportManager::CreateFinalRanking(TKVX_Section* section, const TReport_PageInfo& page) {
    const std::optional<TReport_FinalInput> input = TReport_RaceData::FinalInput(section, page, FTexts);
    if (!input) {
        LogFailure(QStringLiteral("no final scheme: the final ranking is not written"));
        return kFailed;
    }
    TReport_FinalTable table(FTemplates, FTexts);
    if (!table.Build(*input)) {
        LogFailure(QStringLiteral("the final ranking could not be built"));
        return kFailed;
    }
    return CreateFinalRanking(table, table.ResultHtml, page.ReportBaseName, section->ShortText);
}

QString TRace_ReportManager::CreateOnlineReport(const TReport_HeatInput& heat, quint8 reportMode) {
    TReport_Heat builder(FTemplates, FTexts, FGridPage);
    if (!builder.Build(heat, reportMode)) {
        LogFailure(QStringLiteral("the heat report could not be built"));
        return kFailed;
    }
    TReport_PageSections s = TReport_PageSections::FromBuilder(builder);
    s.Data = builder.DataHtml();
    s.AddOn1 = builder.LapGridsHtml();
    s.PrintTitle = HeatPrintTitle(heat);
    const QDateTime now = TClock::Current().Now();
    // There is no subfolder, so the page lies directly in Reports. Two reports in the same second
    // get the "_2" name from the NewFile loop.
    return WritePage({}, now.toString(QStringLiteral("MMddyyyy_hhmmss")), s, TWriteMode::NewFile);
}

QString TRace_ReportManager::CreateLapListReport(const TReport_LapListInput& lapList) {
    TReport_LapList builder(FTexts, FLapRows, FLapCols);
    if (!builder.Build(lapList)) {
        LogFailure(QStringLiteral("the lap list could not be built"));
        return kFailed;
    }
    TReport_PageSections s = TReport_PageSections::FromBuilder(builder);
    s.Data = builder.TitleHtml();
    s.AddOn1 = builder.GridSectionHtml();
    s.PrintTitle = LapListPrintTitle(lapList);
    const QDateTime now = TClock::Current().Now();
    // Lap lists go into a folder for the day and, below it, one for the driver; the time of day
    // names the file.
    const QStringList folders = {SafeName(now.toString(QStringLiteral("dd.MM.yyyy"))),
                                 SafeName(lapList.FullName.trimmed())};
    return WritePage(folders, QStringLiteral("LapList [%1]").arg(now.toString(QStringLiteral("hhmmss"))), s,
                     TWriteMode::NewFile);
}

QString TRace_ReportManager::CreatePracticeHeatReport(const TReport_HeatInput& heat, quint8 reportMode,
                                                      const QString& reportBaseName, const QString& sectionShortText,
                                                      int groupNumber, int heatNumber, const QString& topTenHtml) {
    TReport_Heat builder(FTemplates, FTexts, FGridPage);
    if (!builder.Build(heat, reportMode)) {
        LogFailure(QStringLiteral("the practice heat report could not be built"));
        return kFailed;
    }
    TReport_PageSections s = TReport_PageSections::FromBuilder(builder);
    s.Data = builder.DataHtml();
    s.AddOn1 = builder.LapGridsHtml();
    s.AddOn2 = topTenHtml;
    s.AddOn3 = builder.AddOn3Html();
    s.AddOn4 = builder.AddOn4Html();
    s.PrintTitle = HeatPrintTitle(heat);
    const QStringList folders = {SafeName(reportBaseName), SafeName(sectionShortText), QStringLiteral("Practice")};
    // Group 3, heat 2 gives P_h3_r2.html in the section's Practice folder.
    return WritePage(folders, QStringLiteral("P_h%1_r%2").arg(groupNumber).arg(heatNumber), s, TWriteMode::NewFile);
}

QString TRace_ReportManager::CreateFinalHeatReport(const TReport_HeatInput& heat, quint8 reportMode,
                                                   const QString& reportBaseName, const QString& sectionShortText,
                                                   const QString& fileTag, int heatNumber) {
    TReport_Heat builder(FTemplates, FTexts, FGridPage);
    if (!builder.Build(heat, reportMode)) {
        LogFailure(QStringLiteral("the final heat report could not be built"));
        return kFailed;
    }
    TReport_PageSections s = TReport_PageSections::FromBuilder(builder);
    s.Data = builder.DataHtml();
    s.AddOn1 = builder.LapGridsHtml();
    s.AddOn3 = builder.AddOn3Html();
    s.AddOn4 = builder.AddOn4Html();
    s.PrintTitle = HeatPrintTitle(heat);
    const QStringList folders = {SafeName(reportBaseName), SafeName(sectionShortText), QStringLiteral("Final")};
    // The file tag goes through SafeName as well, since it becomes part of the file name.
    return WritePage(folders, QStringLiteral("F_%1_r%2").arg(SafeName(fileTag)).arg(heatNumber), s,
                     TWriteMode::NewFile);
}

QString TRace_ReportManager::CreatePracticeRanking(const TReport_Base& ranking, const QString& rankingHtml,
                                                   const QString& reportBaseName, const QString& sectionShortText) {
    TReport_PageSections s = TReport_PageSections::FromBuilder(ranking);
    s.Data = rankingHtml;
    s.PrintTitle = RankingPrintTitle(TextId::kReportPracticeRanking, sectionShortText);
    const QStringList folders = {SafeName(reportBaseName), SafeName(sectionShortText), QStringLiteral("Ranking")};
    // Replace keeps one practice ranking per section, overwritten on each new ranking.
    return WritePage(folders, QStringLiteral("P_Ranking"), s, TWriteMode::Replace);
}

QString TRace_ReportManager::CreateFinalRanking(const TReport_Base& ranking, const QString& rankingHtml,
                                                const QString& reportBaseName, const QString& sectionShortText) {
    TReport_PageSections s = TReport_PageSections::FromBuilder(ranking);
    s.Data = rankingHtml;
    s.PrintTitle = RankingPrintTitle(TextId::kReportFinalRanking, sectionShortText);
    const QStringList folders = {SafeName(reportBaseName), SafeName(sectionShortText), QStringLiteral("Ranking")};
    // The final ranking shares the Ranking folder with the practice ranking, set apart only by the
    // F_ prefix.
    return WritePage(folders, QStringLiteral("F_Ranking"), s, TWriteMode::Replace);
}
