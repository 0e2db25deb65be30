#pragma once

#include "core/utils/json.h"

#include <QWidget>

class BarChart;
class Clock;

// The net sales of the last 30 days as bars, today last.
class SalesChart final : public QWidget
{
    Q_OBJECT
public:
    // `clock` gives today (none: the system clock).
    SalesChart(json::array rows, Clock *clock = nullptr, QWidget *parent = nullptr);
    BarChart *chart() const { return m_chart; }

private:
    BarChart *m_chart;
};

// The week's best sellers and, for users who may see money, the cash boxes.
class TopLists final : public QWidget
{
    Q_OBJECT
public:
    TopLists(json::array topProducts, json::array cash, QWidget *parent = nullptr);
};
