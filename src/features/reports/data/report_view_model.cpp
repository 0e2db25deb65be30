#include "features/reports/data/report_view_model.h"

#include "core/charts/chart_model.h"
#include "core/l10n/bidi.h"
#include "core/utils/fmt.h"
#include "core/utils/money.h"
#include "features/reports/data/report_catalog.h"
#include "features/reports/texts.h"

#include <cmath>

namespace {

ExcelValue reportExportNumber(const QString &key, double number)
{
    if (isQuantityColumn(key))
        return ExcelQuantity{number};
    return ExcelMoney{number};
}

ExcelValue reportExportCell(const QString &key, const json::value *value, const ReportsTexts &texts)
{
    if (value && value->is_number())
        return reportExportNumber(key, Json::num(*value));
    return reportCell(key, value, texts);
}

// What a cell of the sheet holds once written: money to the cent, counts to the thousandth.
double reportWrittenNumber(const ExcelValue &cell)
{
    if (const ExcelMoney *money = std::get_if<ExcelMoney>(&cell))
        return roundCents(money->amount);
    if (const ExcelQuantity *quantity = std::get_if<ExcelQuantity>(&cell))
        return std::round(quantity->amount * 1000) / 1000;
    return 0;
}

} // namespace

ReportViewModel ReportViewModel::of(const ReportState &state, const ReportsTexts &texts, Qt::LayoutDirection direction)
{
    ReportViewModel model;
    model.columns = state.columns();
    for (const QString &key : model.columns)
        model.headers << columnTitle(texts, key);

    for (const json::value &value : state.rows) {
        const json::object &row = value.get_object();
        QStringList text;
        ExcelRow cells;
        for (const QString &key : model.columns) {
            const json::string name = Json::jstr(key);
            const json::value *cell = Json::find(row, Json::sv(name));
            text << reportCell(key, cell, texts);
            cells.push_back(reportExportCell(key, cell, texts));
        }
        model.textRows.push_back(std::move(text));
        model.exportRows.push_back(std::move(cells));
    }

    for (const auto &entry : state.summary) {
        const QString key = Json::qstr(entry.key());
        model.summaryTexts.emplace_back(columnTitle(texts, key), reportCell(key, entry.value(), texts));
    }

    if (!state.summary.empty()) {
        ExcelRow totals;
        for (int i = 0; i < model.columns.size(); ++i) {
            const QString &key = model.columns.at(i);
            const json::string name = Json::jstr(key);
            const json::value *value = Json::find(state.summary, Json::sv(name));
            if (value && value->is_number()) {
                // A totals row under a table is read as the sum of the rows above it. The server's
                // figure is the period's, counted its own way (invoices, not the lines of a
                // product), so the row adds up what the sheet holds instead.
                double sum = 0;
                for (const ExcelRow &row : model.exportRows)
                    sum += reportWrittenNumber(row[std::size_t(i)]);
                totals.push_back(reportExportNumber(key, sum));
            } else if (value)
                totals.push_back(reportExportCell(key, value, texts));
            else
                totals.push_back(i == 0 ? texts.totalRow() : QString());
        }
        model.totalsRow = std::move(totals);
    }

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
    for (const char *candidate : {"total", "amount", "cost_value"}) {
        if (columns.contains(QLatin1String(candidate))) {
            bars.valueColumn = QString::fromLatin1(candidate);
            break;
        }
    }
    const size_t count = std::min<size_t>(state.rows.size(), 12);
    if (bars.valueColumn.isEmpty() || count < 2)
        return std::nullopt;
    const json::string valueKey = Json::jstr(bars.valueColumn);
    for (size_t i = 0; i < count; ++i) {
        const json::object &row = state.rows[i].get_object();
        const json::value *value = Json::find(row, Json::sv(valueKey));
        bars.values.push_back(value ? Fmt::toDouble(*value) : 0);
        const json::value *label = Json::find(row, "label");
        bars.labels << ChartModel::shortBarLabel(label ? Json::text(*label) : QString());
    }
    return bars;
}
