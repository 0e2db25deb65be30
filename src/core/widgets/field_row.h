#pragma once

#include <QList>
#include <QWidget>

// A row of form fields that becomes a column on narrow screens: from 520 px of its own width
// the fields share it equally, 12 px apart, aligned at their tops; below, they stack. Either
// way 12 px of room follow it (after each field when stacked).
class FieldRow final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int threshold = 520;
    static constexpr int gap = 12;

    explicit FieldRow(const QList<QWidget *> &children, QWidget *parent = nullptr);

    // Whether the present width lays the fields out in one row.
    bool isRow() const { return width() >= threshold; }
};
