#pragma once

#include "features/hr/data/figure_card.h"

#include <QList>
#include <QWidget>

class QGridLayout;
class StatCard;

// Figure cards in a grid: two columns on a phone-wide screen, four otherwise, each card as
// high as its width allows for the ratio of that layout.
class FigureGrid : public QWidget
{
    Q_OBJECT
public:
    explicit FigureGrid(const QList<HrFigures::FigureCard> &cards, QWidget *parent = nullptr);
    static QColor colorOf(HrFigures::Tone tone);
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(int width);
    QGridLayout *m_grid;
    QList<StatCard *> m_cards;
    int m_columns = 0;
};

// The month's eight key figures of an employee.
class EmployeeKpiGrid final : public FigureGrid
{
    Q_OBJECT
public:
    explicit EmployeeKpiGrid(const QList<HrFigures::FigureCard> &cards, QWidget *parent = nullptr)
        : FigureGrid(cards, parent)
    {
        setObjectName(QStringLiteral("employeeKpiGrid"));
    }
};
