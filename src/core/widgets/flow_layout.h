#pragma once

#include <QLayout>
#include <QList>

// A hand-made layout's items, in the order they were added and owned by it: the bookkeeping
// every such layout repeats. A subclass says how much room it takes and places them.
class ItemListLayout : public QLayout
{
public:
    explicit ItemListLayout(QWidget *parent = nullptr);
    ~ItemListLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

protected:
    QList<QLayoutItem *> m_items;
};

// A row that wraps: items in order from the start side, moving to a new line when the next
// one does not fit. Mirrors in right-to-left layouts.
class FlowLayout final : public ItemListLayout
{
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 8, int lineSpacing = 8);

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

    // Each line in the middle of the width instead of at the start edge.
    void setCentered(bool centered) { m_centered = centered; }

private:
    int arrange(const QRect &rect, bool apply) const;

    int m_spacing;
    int m_lineSpacing;
    bool m_centered = false;
};
