#pragma once
// Base of the report builders: the texts every page shows above its data (title, event name,
// credit line, header table, info line), the small HTML helpers and the lap-time format.
// All text fields hold HTML: every outside value (names, event, host, track) is escaped when
// it is put in. Threads: window thread.

#include "Report_TextLookup.h"

#include <QDateTime>
#include <QString>
#include <optional>

// What a page shows above its data, as plain values gathered from the race data.
struct TReport_PageInfo {
    QString EventName;                  // the event's name
    QString ReportBaseName;             // the event's folder of the training and final pages
    QString HostName;                   // the report host name of the race configuration
    QString TrackName;                  // the report track name of the race configuration
    QString SectionText;                // the section's caption (SectionTitleText), plain text
    std::optional<QDateTime> HeatStart; // the start of the group's current heat; none without a heat
    qint64 HeatElapsedSeconds = 0;      // the race manager's elapsed heat time
};

class TReport_Base {
public:
    explicit TReport_Base(TReport_TextLookup texts);

    QString Title; // HTML
    QString HeaderHtml;
    QString GroupTitle; // HTML, "<b>..</b>"
    QString InfoHtml;
    QString EventName; // HTML
    QString CreditText;
    QString SectionText; // HTML
    QString HeatStartText;
    QString BoxHeaderHtml;
    QString BoxRowsHtml;

    void Reset();
    // Event name and section caption of the page; the heat start line becomes "-".
    void InitCommon(const TReport_PageInfo& page);
    void SetHeatData(const std::optional<QDateTime>& heatStart);
    bool BuildHeaderTable(const TReport_PageInfo& page);
    // Heat start, header table and titles of a heat page.
    bool BuildHeatHeader(const TReport_PageInfo& page, const QString& groupTitleText);
    bool BuildTitles(const TReport_PageInfo& page, const QString& groupTitleText);

    QString HeatTimeLine(qint64 elapsedSeconds) const;
    QString HeatStartLine(const std::optional<QDateTime>& heatStart) const;
    QString Text(int textId) const { return ReportText(FTexts, textId); }
    const TReport_TextLookup& Texts() const { return FTexts; }

    // Group title by race kind: 0 "Online Report"; 2 display name, text 12362 and heat number;
    // 3 display name; 4 by final type (0 and 3 final name, 2 final name, text 12374, heat number).
    static QString GroupTitleText(const TReport_TextLookup& texts, int raceKind, const QString& displayName,
                                  const QString& finalName, int finalType, int heatNumber);
    // Empty for no section, else text 12320, the name and the short text in brackets.
    static QString SectionTitleText(const TReport_TextLookup& texts, const QString& name, const QString& shortText);

    static void AppendLine(const QString& text, QString& buffer);
    // Trimmed, "&nbsp;" when empty; the text is taken as HTML as it stands.
    static QString CellText(const QString& text);
    // "05.123", "1:05.123", "02:05.123"; whole hours are dropped.
    static QString FormatLapTime(quint32 milliseconds);
    // A titled box: the title table, then the bordered table around the content, then "<br>".
    static QString TitledBox(const QString& titleHtml, const QString& contentHtml);
    static QString BorderedBox(const QString& contentHtml);
    // A table of a header row and rows; BoxHtml is the bordered box around the table of
    // BoxHeaderHtml and BoxRowsHtml.
    static QString RowTable(const QString& headerRowHtml, const QString& rowsHtml);
    QString BoxHtml() const { return BorderedBox(RowTable(BoxHeaderHtml, BoxRowsHtml)); }
    // The heading of a final line: type 0 the stage and the letter ("1/2 Final - B"), type 2
    // the letter and the round summary, any other type empty. Plain text.
    static QString FinalGroupHeading(const TReport_TextLookup& texts, int finalLevel, int letterIndex,
                                     const QString& roundSummary, int type);

private:
    TReport_TextLookup FTexts;
};
