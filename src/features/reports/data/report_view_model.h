#pragma once

#include "core/files/excel_io.h"
#include "core/utils/json.h"
#include "features/reports/data/report_cubit.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class ReportsTexts;
struct ReportDef;

// What a report screen, its export and its printout read from one state, in the current
// language.
struct ReportViewModel
{
    QStringList columns;
    QStringList headers;
    std::vector<QStringList> textRows;
    // Numbers stay numbers, money or quantities by their column, so the workbook can sum them;
    // anything else its text.
    std::vector<ExcelRow> exportRows;
    std::vector<std::pair<QString, QString>> summaryTexts;
    // None without a summary.
    std::optional<ExcelRow> totalsRow;
    // "from → to", the arrow pointing the way a line of `direction` reads; empty without a
    // period.
    QString period;

    static ReportViewModel of(const ReportDef &def, const ReportState &state, const ReportsTexts &texts,
                              Qt::LayoutDirection direction);
};

// The bars a report may chart: the first twelve rows' labels and values in the first of the
// value columns it has. None when the report draws no chart or there are fewer than two bars.
struct ReportChartBars
{
    QString valueColumn;
    QStringList labels; // already shortened to fit under a bar
    std::vector<double> values;
};
std::optional<ReportChartBars> reportChartBars(const ReportDef &def, const ReportState &state);
