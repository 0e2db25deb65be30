/*
 * Builds the body of a report from one state and its view: summary cards, a chart, and the rows or
 * an empty notice, all in one scrolling column. Everything is made in the constructor, and there
 * is no way to feed it a new state, so a new answer needs a new widget. The rows go through a
 * small read-only model that serves finished texts. Afterwards only the table's height changes,
 * worked out again on each resize.
 */
#include "features/reports/ui/report_table.h"

#include "core/charts/chart_model.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "core/widgets/bar_chart.h"
#include "core/widgets/context.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/script_name.h"
#include "core/widgets/scroll_bars.h"
#include "core/widgets/section_card.h"
#include "core/widgets/stat_card.h"
#include "features/reports/data/report_catalog.h"
#include "features/reports/texts.h"

#include <QHeaderView>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

ReportTableModel::ReportTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void ReportTableModel::setRows(QStringList headers, std::vector<QStringList> rows, QList<bool> numeric)
{
    // The lists are swapped between the two reset calls, so a view drops its old indexes and never
    // sees new rows under old headers. All three go by column position and should be equally long.
    beginResetModel();
    m_headers = std::move(headers);
    m_rows = std::move(rows);
    m_numeric = std::move(numeric);
    endResetModel();
}

int ReportTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ReportTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant ReportTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const QStringList &row = m_rows[size_t(index.row())];
    // A row shorter than the header shows blanks at its end instead of reading past the list.
    if (role == Qt::DisplayRole)
        return index.column() < row.size() ? row.at(index.column()) : QString();
    // value() gives false for a column without a flag, so such a column is aligned like text.
    // Leading and trailing swap sides in a right-to-left layout.
    if (role == Qt::TextAlignmentRole && m_numeric.value(index.column()))
        return int(Qt::AlignTrailing | Qt::AlignVCenter);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeading | Qt::AlignVCenter);
    return {};
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return m_headers.value(section);
    if (role == Qt::FontRole)
        return QVariant::fromValue(AppText::font(13, 700));
    // Follows the same flags as the cells, so a title stands over its numbers.
    if (role == Qt::TextAlignmentRole)
        return int((m_numeric.value(section) ? Qt::AlignTrailing : Qt::AlignLeading) | Qt::AlignVCenter);
    return {};
}

ReportTable::ReportTable(const ReportDef &def, const ReportState &state, const ReportViewModel &model, QWidget *parent)
    : QWidget(parent)
{
    ScriptName::set(this, QStringLiteral("reportTable"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);

    if (!model.summaryTexts.empty()) {
        auto *cards = new QWidget;
        auto *flow = new FlowLayout(cards, 10, 10);
        // On a narrow screen two cards share a line: 34 is the column's two margins of 12 plus the
        // gap of 10, so a width of 390 gives (390 - 34) / 2 = 178 each. The parent is measured
        // because this widget has not been laid out yet.
        const int width = widthOf(parent ? parent : this) < kPhoneWidth ? (widthOf(parent ? parent : this) - 34) / 2 : 200;
        for (const auto &[label, value] : model.summaryTexts) {
            auto *card = new StatCard({label, value, std::nullopt, AppColors::brand, std::nullopt});
            // The floor applies to very narrow screens: a width of 260 would give 113 and is
            // raised to 120, after which two cards no longer fit side by side.
            card->setFixedWidth(std::max(120, width));
            flow->addWidget(card);
            m_cards << card;
        }
        column->addWidget(cards);
    }

    // Without bars no chart is made, and m_chart keeps its initial value.
    if (const std::optional<ReportChartBars> bars = reportChartBars(def, state)) {
        column->addSpacing(12);
        m_chart = new BarChart({kBarWidth, std::nullopt, std::nullopt, kBarRadius, BarChart::Corners::All});
        QList<BarChart::Bar> list;
        for (size_t i = 0; i < bars->values.size(); ++i)
            list << BarChart::Bar{bars->values[i], ChartModel::chartPalette(int(i)), bars->labels.at(int(i)),
                                  QStringLiteral("<div dir=\"ltr\" align=\"center\">%1</div>").arg(Fmt::money(bars->values[i]))};
        m_chart->setBars(list);
        m_chart->setFixedHeight(kChartHeight);
        column->addWidget(new SectionCard(std::nullopt, m_chart));
    }
    column->addSpacing(12);

    if (!state.rows.empty()) {
        m_model = new ReportTableModel(this);
        QList<bool> numeric;
        // The first row speaks for the whole column: if its value is null or missing, the column
        // is aligned as text even when later rows hold numbers.
        const json::object &first = state.rows.front().get_object();
        for (const QString &key : model.columns) {
            const json::string name = Json::jstr(key);
            const json::value *value = Json::find(first, Json::sv(name));
            numeric << (value && value->is_number());
        }
        m_model->setRows(model.headers, model.textRows, numeric);
        m_table = new QTableView;
        ScriptName::set(m_table, QStringLiteral("reportRows"));
        m_table->setModel(m_model);
        m_table->verticalHeader()->hide();
        // Rows must stay exactly kRowHeight tall, because fitTableHeight() multiplies by it
        // instead of asking the view.
        m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
        m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        m_table->horizontalHeader()->setStretchLastSection(true);
        m_table->horizontalHeader()->setDefaultSectionSize(150);
        m_table->horizontalHeader()->setMinimumSectionSize(90);
        m_table->setShowGrid(false);
        m_table->setAlternatingRowColors(true);
        m_table->setSelectionMode(QAbstractItemView::NoSelection);
        m_table->setFocusPolicy(Qt::NoFocus);
        m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_table->setFrameShape(QFrame::NoFrame);
        ScrollBars::slim(m_table);
        column->addWidget(new SectionCard(std::nullopt, m_table));
    } else if (!state.loading) {
        auto *empty = new EmptyState({AppIcons::insights, std::nullopt, std::nullopt, nullptr});
        empty->setFixedHeight(240);
        column->addWidget(empty);
    }
    // Takes up the spare height, so a short report stays at the top instead of spreading out.
    column->addStretch(1);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    ScrollBars::slim(scroll);
    m_scroll = scroll;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // Gives the table a first height; the widget's own height is not final yet, and resizeEvent()
    // repeats this when it changes.
    fitTableHeight();
}

void ReportTable::fitTableHeight()
{
    // A report without rows has neither a table nor a model.
    if (!m_table)
        return;
    // A page of rows shows whole in the scrolling column; a long unpaged list scrolls inside
    // its own card, so the table never makes a widget taller than the screen can handle.
    const int header = m_table->horizontalHeader()->sizeHint().height();
    const int whole = header + m_model->rowCount() * kRowHeight + 24;
    // A widget 900 high leaves 876 for the table. Below 344 the floor of 320 takes over, so a long
    // list never shrinks to a sliver.
    const int room = std::max(320, height() - 24);
    // Up to 100 rows the table gets its whole height and the outer column scrolls. From 101 rows
    // it is held to the room, unless the rows need less than that.
    m_table->setFixedHeight(m_model->rowCount() <= 100 ? whole : std::min(whole, room));
}

void ReportTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Matters for long lists, whose limit depends on this widget's height; for up to 100 rows the
    // result does not depend on it.
    fitTableHeight();
}
