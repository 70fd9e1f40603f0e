#include "Report_Heat.h"

#include "Core_TextIds.h"
#include "KVX_LapTime.h"
#include "Report_ConfigManager.h"
#include "Report_TextWidth.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcReportHeat, "quendra.report.heat")

namespace {
constexpr int kHeatTemplateKey = 1;

const QString kTableOpen = QStringLiteral("<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">");
// The header row of a table: a printout that continues the table on a new page repeats it there.
const QString kHeadOpen = QStringLiteral("<thead><tr>");
const QString kHeadClose = QStringLiteral("</tr></thead>");

QString ShortTime(quint32 ms) {
    return TKVX_LapTime(ms).ToShortText();
}
QString LongTime(quint32 ms) {
    return TKVX_LapTime(ms).ToLongText();
}

QString RowClass(int i) {
    return QStringLiteral("tabledata%1").arg(i % 2 + 1);
}

// How the printout lays out a lap grid, in pixels at 96 dpi: the page template pads each cell by
// 5 px on either side, and the layout sets the cells 3 px further apart than that. The grid's box
// and the rounding at the page's edges take up to 12 px of the page's width, and a table too wide
// for the page is fitted with 4 px kept free for the rounding of its columns.
constexpr double kCellPx = 10 + 3;
constexpr double kFramePx = 12 + 4;
// A grid of this many columns gives each the most room a name may ask for: a word wider than that
// breaks in any grid, and never makes one of fewer drivers.
constexpr int kLeastGridColumns = 5;

// The width of text in the report's table font at the size, rounded up to the pixel as the layout
// rounds a column's width.
double TextPx(QStringView text, double fontPx) {
    return std::ceil(TReport_TextWidth::BoldMilliEm(text) * fontPx / 1000.0);
}

// A column of a lap grid by the width of its contents: Name the widest word of its header, Need
// what it takes with every word whole, Floor the least it takes (lap times never break, and a word
// that must break still holds its widest letter).
struct TGridColumn {
    double Name = 0;
    double Need = 0;
    double Floor = 0;
};

// The column of a driver: the words of its header are the car number with its label and the words
// of the name (a name breaks at spaces and after hyphens), the last one with the blank written
// after it; its cells hold his lap times, manual ones in brackets.
TGridColumn DriverColumn(const TReport_HeatDriver& driver, const TReport_GridPage& page) {
    const QString nbsp(QChar::Nbsp);
    const double headerPx = page.HeaderFontPx;
    TGridColumn column;
    column.Name = TextPx(QStringLiteral("Nr.") + nbsp + QString::number(driver.CarNumber) + nbsp, headerPx);
    int letter = 0;
    const QStringList parts = driver.FullName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype p = 0; p < parts.size(); ++p) {
        const QString part = p + 1 == parts.size() ? parts[p] + nbsp : parts[p];
        qsizetype from = 0;
        for (qsizetype hyphen = part.indexOf(QLatin1Char('-')); hyphen >= 0;
             hyphen = part.indexOf(QLatin1Char('-'), from)) {
            column.Name = std::max(column.Name, TextPx(QStringView(part).mid(from, hyphen + 1 - from), headerPx));
            from = hyphen + 1;
        }
        column.Name = std::max(column.Name, TextPx(QStringView(part).mid(from), headerPx));
        for (const QChar c : part)
            letter = std::max(letter, TReport_TextWidth::BoldMilliEm(c));
    }
    double times = TextPx(nbsp, page.TimeFontPx);
    for (const TReport_HeatLap& lap : driver.LapList) {
        const QString time = TReport_Base::FormatLapTime(lap.TimeMs);
        times = std::max(
            times, TextPx((lap.Manual ? QLatin1Char('(') + time + QLatin1Char(')') : time) + nbsp, page.TimeFontPx));
    }
    column.Need = std::max(column.Name, times);
    column.Floor = std::max(std::ceil(letter * headerPx / 1000.0), times);
    return column;
}

// The room of a grid of size drivers' columns for their contents, beside the lap numbers'.
double ColumnsRoom(const TReport_GridPage& page, double lapColumn, int size) {
    return page.WidthPx - kFramePx - (size + 1) * kCellPx - lapColumn;
}

// Whether grids of size columns, from the first driver on, keep each driver's header words whole.
// A grid too wide for the page gives each column what it needs up to one level and no less than
// its floor: every column whose words can stay whole in some grid must be below that level. A
// grid too wide for its lap times alone is printed smaller whatever its names.
bool GridsFit(const QList<TGridColumn>& columns, const TGridColumn& empty, double lapColumn, int size,
              const TReport_GridPage& page) {
    const double room = ColumnsRoom(page, lapColumn, size);
    const double most = ColumnsRoom(page, lapColumn, kLeastGridColumns) / kLeastGridColumns;
    for (qsizetype first = 0; first == 0 || first < columns.size(); first += size) {
        double level = empty.Need;
        double floors = 0;
        for (qsizetype c = first; c < first + size; ++c) {
            const TGridColumn& column = c < columns.size() ? columns[c] : empty;
            floors += column.Floor;
            if (column.Name <= most)
                level = std::max(level, column.Need);
        }
        if (floors > room)
            continue;
        double sum = 0;
        for (qsizetype c = first; c < first + size; ++c) {
            const TGridColumn& column = c < columns.size() ? columns[c] : empty;
            sum += std::clamp(level, column.Floor, column.Need);
        }
        if (sum > room)
            return false;
    }
    return true;
}
} // namespace

TReport_Heat::TReport_Heat(const TReport_ConfigManager* templates, TReport_TextLookup texts, TReport_GridPage gridPage)
    : TReport_Base(std::move(texts)), FTemplates(templates), FGridPage(gridPage) {
    Reset();
}

void TReport_Heat::Reset() {
    ResultTableHtml.clear();
    LapGridHtml.clear();
}

bool TReport_Heat::Build(const TReport_HeatInput& input, quint8 reportMode) {
    TReport_Base::Reset();
    Reset();
    InitCommon(input.Page);
    if (!BuildHeatHeader(input.Page, input.GroupTitleText))
        return false;
    for (int index : input.DisplayOrder) {
        if (index < 0 || index >= input.Members.size()) {
            qCWarning(lcReportHeat) << "display order refers to member" << index << "of" << input.Members.size();
            return false;
        }
    }
    int n = 1;
    int variant = 0;
    if (input.RaceKind == 2 || input.RaceKind == 3) {
        if (input.BestNCount < 0 || input.BestNCount > 255) {
            qCWarning(lcReportHeat) << "best-n count" << input.BestNCount << "is out of range 0 to 255";
            return false;
        }
        n = input.BestNCount;
        variant = input.BestNVariant;
    }

    bool tableOk = true;
    if (reportMode == 0)
        tableOk = BuildBestLapTable(input);
    else if (reportMode == 1)
        tableOk = BuildBestNTable(input, n);
    if (!tableOk)
        return false;

    // The grids are built completely or the page is not written: a half grid is no report.
    TReport_HeatInput marked = input;
    marked.BestNCount = n;
    marked.BestNVariant = variant;
    const QList<QList<TReport_HeatLap>> lists = MarkedLapLists(marked, reportMode);
    QStringList grids;
    const qsizetype members = input.Members.size();
    const int columns = GridColumns(input, FGridPage);
    for (int first = 0; first == 0 || first < members; first += columns) {
        QString grid;
        if (!BuildLapGrid(input, lists, first, columns, grid))
            return false;
        grids.append(grid);
    }
    LapGridHtml = grids;
    return true;
}

bool TReport_Heat::BuildBestLapTable(const TReport_HeatInput& input) {
    return BuildTable(input, false, 1);
}

bool TReport_Heat::BuildBestNTable(const TReport_HeatInput& input, int n) {
    return BuildTable(input, true, n);
}

bool TReport_Heat::BuildTable(const TReport_HeatInput& input, bool bestN, int n) {
    const TReport_Configuration* layout =
        FTemplates ? FTemplates->Find(TReport_ConfigManager::kReports, kHeatTemplateKey) : nullptr;
    if (!layout) {
        qCWarning(lcReportHeat) << "the column template of the heat results (reports, key 1) is missing";
        return false;
    }
    const QStringList names = {QStringLiteral("Pos"),
                               QStringLiteral("Nr"),
                               QStringLiteral("Liz"),
                               QStringLiteral("LizAddOn"),
                               QStringLiteral("LizCountryCode"),
                               QStringLiteral("LizLicenser"),
                               QStringLiteral("Name"),
                               QStringLiteral("Rnd"),
                               QStringLiteral("Bestzeit [N]"),
                               QStringLiteral("Absolutzeit"),
                               QStringLiteral("Bestzeit"),
                               QStringLiteral("Mediumzeit"),
                               QStringLiteral("Korrektur")};
    enum Column { Pos, Nr, Liz, LizAddOn, LizCountryCode, LizLicenser, Name, Rnd, BestN, Total, Best, Average, Corr };
    QList<const TReport_ConfigItem*> columns;
    for (const QString& name : names) {
        const TReport_ConfigItem* item = layout->FindItem(name);
        if (!item && (name != names[BestN] || bestN)) {
            qCWarning(lcReportHeat).noquote() << "the heat result template lacks the column" << name;
            return false;
        }
        columns.append(item);
    }
    if (!bestN)
        columns[BestN] = nullptr;

    QString table;
    AppendLine(kTableOpen, table);
    AppendLine(kHeadOpen, table);
    for (int c = 0; c < columns.size(); ++c) {
        const TReport_ConfigItem* item = columns[c];
        if (item && item->Enabled)
            AppendLine(c == BestN ? item->HeaderCellN(Texts(), n) : item->HeaderCell(Texts()), table);
    }
    AppendLine(kHeadClose, table);

    for (int i = 0; i < input.DisplayOrder.size(); ++i) {
        const TReport_HeatDriver& d = input.Members.at(input.DisplayOrder.at(i));
        if (!d.HasResults) {
            qCWarning(lcReportHeat).noquote() << "no results for" << d.FullName;
            return false;
        }
        const QString cls = RowClass(i);
        AppendLine(QStringLiteral("<tr>"), table);
        for (int c = 0; c < columns.size(); ++c) {
            const TReport_ConfigItem* item = columns[c];
            if (!item || !item->Enabled)
                continue;
            switch (c) {
            case Pos:
                AppendLine(item->IntCell(cls, i + 1), table);
                break;
            case Nr:
                AppendLine(item->IntCell(cls, d.CarNumber), table);
                break;
            case Liz:
                AppendLine(item->DataCell(cls, d.LicCode.toHtmlEscaped()), table);
                break;
            case LizAddOn:
                AppendLine(item->DataCell(cls, d.LicAddOn.toHtmlEscaped()), table);
                break;
            case LizCountryCode:
                AppendLine(item->DataCell(cls, d.LicCountryCode.toHtmlEscaped()), table);
                break;
            case LizLicenser:
                AppendLine(item->DataCell(cls, d.LicLicenser.toHtmlEscaped()), table);
                break;
            case Name:
                AppendLine(item->DataCell(cls, d.FullName.toHtmlEscaped()), table);
                break;
            case Rnd:
                AppendLine(item->IntCell(cls, d.Laps), table);
                break;
            case BestN:
                if (input.RaceKind == 4 || ((input.RaceKind == 2 || input.RaceKind == 3) && input.BestNColumn == 0))
                    AppendLine(item->DataCell(cls, ShortTime(d.BestNMs)), table);
                else if ((input.RaceKind == 2 || input.RaceKind == 3) && input.BestNColumn == 1)
                    AppendLine(item->DataCell(cls, ShortTime(d.BestNAverageMs)), table);
                break;
            case Total:
                AppendLine(item->DataCell(cls, LongTime(d.TotalMs)), table);
                break;
            case Best:
                AppendLine(item->DataCell(cls, ShortTime(d.BestMs)), table);
                break;
            case Average:
                AppendLine(item->DataCell(cls, ShortTime(d.AverageMs)), table);
                break;
            case Corr:
                AppendLine(item->DataCell(cls, d.CorrectionText.toHtmlEscaped()), table);
                break;
            }
        }
        AppendLine(QStringLiteral("</tr>"), table);
    }
    AppendLine(QStringLiteral("</table>"), table);
    ResultTableHtml = table;
    return true;
}

QList<QList<TReport_HeatLap>> TReport_Heat::MarkedLapLists(const TReport_HeatInput& input, quint8 reportMode) const {
    QList<QList<TReport_HeatLap>> lists;
    lists.reserve(input.Members.size());
    for (const TReport_HeatDriver& d : input.Members) {
        QList<TReport_HeatLap> laps = d.LapList;
        if (reportMode == 0)
            MarkBestLap(laps, input.RaceKind == 4 && input.FirstPassingIsLap);
        else if (reportMode == 1)
            MarkBestN(laps, input.BestNCount, input.BestNVariant);
        lists.append(laps);
    }
    return lists;
}

void TReport_Heat::MarkBestLap(QList<TReport_HeatLap>& laps, bool skipFirstLap) {
    for (TReport_HeatLap& lap : laps)
        lap.Marked = false;
    quint32 best = std::numeric_limits<quint32>::max();
    qsizetype bestIndex = -1;
    for (qsizetype i = skipFirstLap ? 1 : 0; i < laps.size(); ++i) {
        if (laps[i].TimeMs < best) {
            best = laps[i].TimeMs;
            if (bestIndex >= 0)
                laps[bestIndex].Marked = false;
            laps[i].Marked = true;
            bestIndex = i;
        }
    }
}

void TReport_Heat::MarkBestN(QList<TReport_HeatLap>& laps, int n, int variant) {
    for (TReport_HeatLap& lap : laps)
        lap.Marked = false;
    if (laps.isEmpty() || n < 0)
        return;
    if (variant == 0) {
        QList<qsizetype> order(laps.size());
        for (qsizetype i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return laps[a].TimeMs < laps[b].TimeMs; });
        for (qsizetype k = 0; k < order.size() && k < n; ++k)
            laps[order[k]].Marked = true;
    } else if (variant == 1) {
        if (laps.size() <= n) {
            for (TReport_HeatLap& lap : laps)
                lap.Marked = true;
            return;
        }
        // Sums in 64 bits: n long laps must not wrap into a small best sum.
        quint64 bestSum = std::numeric_limits<quint32>::max();
        qsizetype bestStart = -1;
        for (qsizetype start = 0; start + n <= laps.size(); ++start) {
            quint64 sum = 0;
            for (qsizetype k = start; k < start + n; ++k)
                sum += laps[k].TimeMs;
            if (sum < bestSum) {
                bestSum = sum;
                bestStart = start;
            }
        }
        if (bestStart >= 0) {
            for (qsizetype k = bestStart; k < bestStart + n; ++k)
                laps[k].Marked = true;
        }
    }
}

int TReport_Heat::GridColumns(const TReport_HeatInput& input, const TReport_GridPage& page) {
    QList<TGridColumn> columns;
    columns.reserve(input.Members.size());
    qsizetype rows = 0;
    for (const TReport_HeatDriver& driver : input.Members) {
        columns.append(DriverColumn(driver, page));
        rows = std::max(rows, driver.LapList.size());
    }
    const QString nbsp(QChar::Nbsp);
    TGridColumn empty;
    empty.Name = empty.Need = empty.Floor = std::max(TextPx(nbsp, page.HeaderFontPx), TextPx(nbsp, page.TimeFontPx));
    const double lapColumn = std::max(TextPx(QStringLiteral("# Nr.") + nbsp, page.HeaderFontPx),
                                      TextPx(QString::number(rows) + nbsp, page.TimeFontPx));
    if (GridsFit(columns, empty, lapColumn, kGridColumns, page))
        return kGridColumns;
    const int members = int(columns.size());
    for (int grids = std::max(1, (members + kGridColumns - 1) / kGridColumns);; ++grids) {
        const int size = (members + grids - 1) / grids;
        if (size <= kLeastGridColumns || GridsFit(columns, empty, lapColumn, size, page))
            return size;
    }
}

bool TReport_Heat::BuildLapGrid(const TReport_HeatInput& input, const QList<QList<TReport_HeatLap>>& lists,
                                int firstColumn, int columns, QString& html) const {
    const qsizetype members = input.Members.size();
    qsizetype rows = 0;
    for (qsizetype m = 0; m < members; ++m) {
        if (!input.Members[m].LapsLoaded) {
            qCWarning(lcReportHeat).noquote() << "the laps of" << input.Members[m].FullName << "could not be read";
            return false;
        }
        rows = std::max(rows, lists[m].size());
    }
    QString out;
    AppendLine(kTableOpen, out);
    AppendLine(kHeadOpen, out);
    AppendLine(QStringLiteral("<td class=\"tableheader\" width=\"40\" align=\"right\"># Nr.&nbsp;</td>"), out);
    for (int c = firstColumn; c < firstColumn + columns; ++c) {
        if (c < members)
            AppendLine(ColumnHeader(input.Members[c]), out);
        else
            AppendLine(QStringLiteral("<td class=\"tableheader\" width=\"56\" align=\"right\">&nbsp;</td>"), out);
    }
    AppendLine(kHeadClose, out);
    for (qsizetype r = 0; r < rows; ++r) {
        const QString cls = RowClass(int(r));
        const QString open = QStringLiteral("<td class=\"") + cls + QStringLiteral("\" width=\"56\" align=\"right\">");
        AppendLine(QStringLiteral("<tr>"), out);
        AppendLine(QStringLiteral("<td class=\"") + cls + QStringLiteral("\" width=\"40\" align=\"right\">") +
                       QString::number(r + 1) + QStringLiteral("&nbsp;</td>"),
                   out);
        for (int c = firstColumn; c < firstColumn + columns; ++c) {
            if (c >= members || r >= lists[c].size()) {
                AppendLine(open + QStringLiteral("&nbsp;</td>"), out);
                continue;
            }
            const TReport_HeatLap& lap = lists[c][r];
            const QString t = FormatLapTime(lap.TimeMs);
            if (lap.Marked && lap.Manual)
                AppendLine(open + QStringLiteral("<b>(") + t + QStringLiteral(")&nbsp;</b></td>"), out);
            else if (lap.Marked)
                AppendLine(open + QStringLiteral("<b>") + t + QStringLiteral("&nbsp;</b></td>"), out);
            else if (lap.Manual)
                AppendLine(open + QLatin1Char('(') + t + QStringLiteral(")&nbsp;</td>"), out);
            else
                AppendLine(open + t + QStringLiteral("&nbsp;</td>"), out);
        }
        AppendLine(QStringLiteral("</tr>"), out);
    }
    AppendLine(QStringLiteral("</table>"), out);
    html = out;
    return true;
}

QString TReport_Heat::ColumnHeader(const TReport_HeatDriver& driver) {
    return QStringLiteral("<td class=\"tableheader\" width=\"56\" align=\"right\">Nr.&nbsp;%1&nbsp;<br>%2&nbsp;</td>")
        .arg(QString::number(driver.CarNumber), driver.FullName.toHtmlEscaped());
}

QString TReport_Heat::DataHtml() const {
    return TitledBox(GroupTitle, ResultTableHtml);
}

QString TReport_Heat::LapGridsHtml() const {
    QString out;
    for (qsizetype i = 0; i < LapGridHtml.size(); ++i)
        out += i == 0 ? TitledBox(Text(TextId::kColumnLapTime).toHtmlEscaped(), LapGridHtml[i])
                      : BorderedBox(LapGridHtml[i]);
    return out;
}

QString TReport_Heat::AddOn4Html() const {
    return TitledBox(Text(TextId::kReportNotes).toHtmlEscaped(), QString());
}
