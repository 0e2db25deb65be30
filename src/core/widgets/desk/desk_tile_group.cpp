#include "core/widgets/desk/desk_tile_group.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/widgets/desk/desk_tile.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"

#include <QLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Columns of equal width, each at most the tile width, in rows of the tile height.
class TileGrid final : public ItemListLayout
{
public:
    explicit TileGrid(QWidget *parent) : ItemListLayout(parent) {}

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int n = int(m_items.size());
        if (n == 0)
            return 0;
        const int columns = DeskTileGroup::columnsFor(width);
        const int rows = (n + columns - 1) / columns;
        return rows * DeskTile::height + (rows - 1) * DeskTileGroup::gap;
    }
    // One row, as wide as it takes: parents ask heightForWidth for the width they really give.
    // The height of the narrowest grid here held a scrolling page open at every tile stacked.
    QSize sizeHint() const override
    {
        const int n = int(m_items.size());
        return n == 0 ? QSize() : QSize(n * DeskTile::maxWidth + (n - 1) * DeskTileGroup::gap, DeskTile::height);
    }
    QSize minimumSize() const override { return {0, m_items.isEmpty() ? 0 : DeskTile::height}; }

    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        const int columns = DeskTileGroup::columnsFor(rect.width());
        const qreal w = qreal(rect.width() - DeskTileGroup::gap * (columns - 1)) / columns;
        const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
        for (int i = 0; i < m_items.size(); ++i) {
            const int column = i % columns, row = i / columns;
            const int x = int(std::lround(column * (w + DeskTileGroup::gap)));
            const int width = int(std::lround(column * (w + DeskTileGroup::gap) + w)) - x;
            const int placed = rtl ? rect.width() - x - width : x;
            m_items[i]->setGeometry(QRect(rect.x() + placed, rect.y() + row * (DeskTile::height + DeskTileGroup::gap),
                                          width, DeskTile::height));
        }
    }
};

} // namespace

int DeskTileGroup::columnsFor(int width)
{
    // As many columns as it takes to keep every tile within its maximum width.
    return std::max(1, int(std::ceil(qreal(width) / (DeskTile::maxWidth + gap))));
}

DeskTileGroup::DeskTileGroup(const QString &title, const QList<QWidget *> &tiles, QWidget *parent)
    : QWidget(parent), m_count(int(tiles.size()))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, spaceBelow);
    column->setSpacing(10);
    auto *heading = new ElidedLabel(title, this);
    heading->setFont(AppText::font(16, 700));
    heading->setTextColor(AppColors::slate);
    column->addWidget(heading);
    auto *gridHost = new QWidget(this);
    auto *grid = new TileGrid(gridHost);
    for (QWidget *tile : tiles) {
        tile->setMaximumWidth(QWIDGETSIZE_MAX);
        grid->addWidget(tile);
    }
    column->addWidget(gridHost);
    // Its height follows its width. A fixed height would be the one-row hint: a parent layout
    // then gives the group the room of all its rows but the group keeps one, centred in that
    // room, so later rows are cut and blank room opens above the title. Spare height belongs
    // to the page's stretch, not to the groups.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (tiles.isEmpty())
        setVisible(false);
}
