#pragma once

#include <QList>
#include <QWidget>

// A titled grid of link tiles on a hub screen: tiles at most 330 px wide and 88 px high,
// 12 px apart, as many columns as the width allows. Without tiles the group takes no room
// at all, title included.
class DeskTileGroup final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int gap = 12;
    static constexpr int spaceBelow = 18;

    DeskTileGroup(const QString &title, const QList<QWidget *> &tiles, QWidget *parent = nullptr);

    // The number of columns a grid of `width` holds.
    static int columnsFor(int width);
    int tileCount() const { return m_count; }

private:
    int m_count;
};
