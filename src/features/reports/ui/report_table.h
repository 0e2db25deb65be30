#pragma once

#include "features/reports/data/report_cubit.h"
#include "features/reports/data/report_view_model.h"

#include <QAbstractTableModel>
#include <QWidget>

class BarChart;
class QTableView;
struct ReportDef;

// The rows of a report as a painted table: cells are made only as they are drawn.
class ReportTableModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ReportTableModel(QObject *parent = nullptr);

    // `numeric` marks the columns whose first value is a number (aligned as numbers).
    void setRows(QStringList headers, std::vector<QStringList> rows, QList<bool> numeric);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList m_headers;
    std::vector<QStringList> m_rows;
    QList<bool> m_numeric;
};

// Summary cards, the chart of the first rows and the table of a report, in one scrolling column.
class ReportTable final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kChartHeight = 220;
    static constexpr int kBarWidth = 16;
    static constexpr int kBarRadius = 6;
    static constexpr int kRowHeight = 40;

    ReportTable(const ReportDef &def, const ReportState &state, const ReportViewModel &model, QWidget *parent = nullptr);

    BarChart *chart() const { return m_chart; }
    QTableView *table() const { return m_table; }
    QList<QWidget *> summaryCards() const { return m_cards; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitTableHeight();

    BarChart *m_chart = nullptr;
    QTableView *m_table = nullptr;
    ReportTableModel *m_model = nullptr;
    QList<QWidget *> m_cards;
    QWidget *m_scroll = nullptr;
};
