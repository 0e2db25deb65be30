#pragma once

#include <QList>
#include <QWidget>

// Cards of equal width and equal height in one row from 760 px of its own width, 12 px
// apart; below that they stack at full width, 12 px apart. One child is shown as it is. In a
// right-to-left layout the first child is at the right end.
class EqualRow final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int threshold = 760;
    static constexpr int gap = 12;

    explicit EqualRow(const QList<QWidget *> &children, QWidget *parent = nullptr);

    bool isRow() const { return width() >= threshold; }
};
