/*
 * Turns a report's state into the texts and cells that its table, workbook and printout use, and
 * picks the values for its chart. Columns come from the state once, and headers, text rows, export
 * rows and the totals row all follow that order, so a position means the same column in each.
 * Nothing is kept between calls.
 */
#include "features/reports/data/report_view_model.h"

#include "core/charts/chart_model.h"
#include "core/l10n/bidi.h"
#include "core/utils/fmt.h"
#include "features/reports/data/report_catalog.h"
#include "features/reports/texts.h"

namespace {

ExcelValue reportExportCell(const ReportDef &def, const QString &key, const json::value *value,
                            const ReportsTexts &texts)
{
    // A missing value or one that is not a number goes out as the same text the table shows.
    if (!value || !value->is_number())
        return reportCell(key, value, texts, &def);
    if (isQuantityColumn(key, &def))
        return ExcelQuantity{Json::num(*value)};
    return ExcelMoney{Json::num(*value)};
}

} // namespace

ReportViewModel ReportViewModel::of(const ReportDef &def, const ReportState &state, const ReportsTexts &texts,
                                    Qt::LayoutDirection direction)
{
    ReportViewModel model;
    model.columns = state.columns();
    for (const QString &key : model.columns)
        model.headers << columnTitle(texts, key);

    for (const json::value &value : state.rows) {
        // Relies on every row being a map, which the parser has checked. Each row gets one text
        // and one cell per column, even where it lacks the key, so nothing shifts sideways.
        const json::object &row = value.get_object();
        QStringList text;
        ExcelRow cells;
        for (const QString &key : model.columns) {
            const json::string name = Json::jstr(key);
            const json::value *cell = Json::find(row, Json::sv(name));
            text << reportCell(key, cell, texts, &def);
            cells.push_back(reportExportCell(def, key, cell, texts));
        }
        model.textRows.push_back(std::move(text));
        model.exportRows.push_back(std::move(cells));
    }

    for (const auto &entry : state.summary) {
        const QString key = Json::qstr(entry.key());
        model.summaryTexts.emplace_back(columnTitle(texts, key), reportCell(key, entry.value(), texts, &def));
    }

    if (!state.summary.empty()) {
        ExcelRow totals;
        for (int i = 0; i < model.columns.size(); ++i) {
            const QString &key = model.columns.at(i);
            const json::string name = Json::jstr(key);
            // The period's own figure, as the summary cards show it: the rows of a product or a
            // day do not add up to it where the service counts invoices.
            if (const json::value *value = Json::find(state.summary, Json::sv(name)))
                totals.push_back(reportExportCell(def, key, value, texts));
            else
                totals.push_back(i == 0 ? texts.totalRow() : QString());
        }
        model.totalsRow = std::move(totals);
    }

    // The start decides whether there is a period at all; a missing end leaves the part after the
    // arrow blank.
    if (const json::value *from = Json::find(state.filters, "from")) {
        const json::value *to = Json::find(state.filters, "to");
        // Plain dates on both ends, also in the printed and exported copies, which keep no
        // direction marks.
        model.period = Json::text(*from) + u' ' + Bidi::spanArrow(direction) + u' ' + (to ? Json::text(*to) : QString());
    }
    return model;
}

std::optional<ReportChartBars> reportChartBars(const ReportDef &def, const ReportState &state)
{
    if (!def.chart)
        return std::nullopt;
    const QStringList columns = state.columns();
    ReportChartBars bars;
    // The order is the preference: a report with both total and amount is charted by total.
    for (const char *candidate : {"total", "amount", "cost_value"}) {
        if (columns.contains(QLatin1String(candidate))) {
            bars.valueColumn = QString::fromLatin1(candidate);
            break;
        }
    }
    // The row count is capped at twelve before the test, so one row gives no chart and thirty rows
    // give twelve bars.
    const size_t count = std::min<size_t>(state.rows.size(), 12);
    if (bars.valueColumn.isEmpty() || count < 2)
        return std::nullopt;
    const json::string valueKey = Json::jstr(bars.valueColumn);
    for (size_t i = 0; i < count; ++i) {
        const json::object &row = state.rows[i].get_object();
        const json::value *value = Json::find(row, Json::sv(valueKey));
        // A row without the value still gets a bar of 0, which keeps values and labels the same
        // length for readers that index both.
        bars.values.push_back(value ? Fmt::toDouble(*value) : 0);
        const json::value *label = Json::find(row, "label");
        bars.labels << ChartModel::shortBarLabel(label ? Json::text(*label) : QString());
    }
    return bars;
}
