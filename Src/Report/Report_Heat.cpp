#include "Report_Heat.h"

#include "Core_TextIds.h"
#include "KVX_LapTime.h"
#include "Report_ConfigManager.h"
#include "Report_TextWidth.h"

#include <QLoggingCategory>
#include <algorithm>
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

// The page a lap grid is laid out for, in pixels at 96 dpi: A4 portrait within the shipped margins
// (15 mm together), the grid's headers in 9 pt bold (12 px), each cell with 5 px of padding on
// either side, the lap-number column 40 px wide. The room left for the drivers' columns keeps a
// few pixels for the layout's rounding.
constexpr double kPagePx = (210.0 - 15.0) / 25.4 * 96.0;
constexpr double kHeaderFontPx = 12;
constexpr double kCellPaddingPx = 10;
constexpr double kLapColumnPx = 40 + kCellPaddingPx;
constexpr double kColumnsPx = kPagePx - kLapColumnPx - 8;
// A grid of this many columns gives each the most room a name may ask for: a word wider than that
// breaks in any grid, and never makes one of fewer drivers.
constexpr int kLeastGridColumns = 5;

double HeaderPx(QStringView text) {
    return TReport_TextWidth::BoldMilliEm(text) * kHeaderFontPx / 1000.0;
}

// The width the column of a driver needs for the widest word of its header, padding included: the
// car number with its label, the words of the name (a name breaks at spaces and after hyphens), the
// last one with the blank written after it. Lap times are left out: they never break, and a grid
// too wide for them is printed smaller whatever its names.
double HeaderColumnPx(const TReport_HeatDriver& driver) {
    const QString nbsp(QChar::Nbsp);
    double widest = HeaderPx(QStringLiteral("Nr.") + nbsp + QString::number(driver.CarNumber) + nbsp);
    const QStringList parts = driver.FullName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype p = 0; p < parts.size(); ++p) {
        const QString part = p + 1 == parts.size() ? parts[p] + nbsp : parts[p];
        qsizetype from = 0;
        for (qsizetype hyphen = part.indexOf(QLatin1Char('-')); hyphen >= 0;
             hyphen = part.indexOf(QLatin1Char('-'), from)) {
            widest = std::max(widest, HeaderPx(QStringView(part).mid(from, hyphen + 1 - from)));
            from = hyphen + 1;
        }
        widest = std::max(widest, HeaderPx(QStringView(part).mid(from)));
    }
    return widest + kCellPaddingPx;
}

// Whether grids of size columns, from the first driver on, keep each driver's header words whole:
// a grid's columns share its room, and each column whose words can stay whole in some grid gets
// what it needs while the others get as much as the widest of those.
bool GridsFit(const QList<double>& needs, int size) {
    const double most = kColumnsPx / kLeastGridColumns;
    const double empty = HeaderPx(QString(QChar::Nbsp)) + kCellPaddingPx;
    for (qsizetype first = 0; first == 0 || first < needs.size(); first += size) {
        double level = empty;
        for (qsizetype c = first; c < first + size && c < needs.size(); ++c)
            if (needs[c] <= most)
                level = std::max(level, needs[c]);
        double sum = 0;
        for (qsizetype c = first; c < first + size; ++c)
            sum += c < needs.size() ? std::min(needs[c], level) : empty;
        if (sum > kColumnsPx)
            return false;
    }
    return true;
}
} // namespace

TReport_Heat::TReport_Heat(const TReport_ConfigManager* templates, TReport_TextLookup texts)
    : TReport_Base(std::move(texts)), FTemplates(templates) {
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
    const int columns = GridColumns(input);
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

int TReport_Heat::GridColumns(const TReport_HeatInput& input) {
    QList<double> needs;
    needs.reserve(input.Members.size());
    for (const TReport_HeatDriver& driver : input.Members)
        needs.append(HeaderColumnPx(driver));
    if (GridsFit(needs, kGridColumns))
        return kGridColumns;
    const int members = int(needs.size());
    for (int grids = std::max(1, (members + kGridColumns - 1) / kGridColumns);; ++grids) {
        const int size = (members + grids - 1) / grids;
        if (size <= kLeastGridColumns || GridsFit(needs, size))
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
