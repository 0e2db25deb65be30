#pragma once

#include <QLayout>
#include <QList>

// Children side by side in equal shares of the width while the row is at least `threshold`
// wide, else stacked at full width. Hidden children take no room. Mirrors in right-to-left
// layouts: the first child sits at the start edge.
class ResponsiveRowLayout final : public QLayout
{
public:
    struct Options
    {
        int threshold = 520;
        int gap = 12;
        // Row: every child as tall as the tallest; otherwise each keeps its height, aligned at the top.
        bool equalHeights = false;
        // Room left under the row, and under each stacked child (not only between them).
        bool trailingGap = false;
    };

    explicit ResponsiveRowLayout(Options options, QWidget *parent = nullptr);
    ~ResponsiveRowLayout() override;

    const Options &options() const { return m_options; }
    // Whether `width` lays the children out in one row.
    bool isRowAt(int width) const { return width >= m_options.threshold; }

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    int minimumHeightForWidth(int width) const override { return heightForWidth(width); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<QLayoutItem *> visibleItems() const;
    // Lays the children out in `rect` (when `apply`); the height used.
    int arrange(const QRect &rect, bool apply) const;

    Options m_options;
    QList<QLayoutItem *> m_items;
};
