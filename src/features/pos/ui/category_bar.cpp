/*
 * Turns the catalogue's tiles into a row of chips and scrolls the chosen one to the middle.
 * setChips() is the way in: it rebuilds the chips only when the tiles read differently, then marks
 * the selection and, if that moved, asks for a reveal. The scrolling itself waits for the event
 * loop, because fresh chips have no final geometry yet. m_chips and m_keys run in parallel, and a
 * click reports its key through onOpen.
 */
#include "features/pos/ui/category_bar.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/context.h"
#include "core/widgets/lists/choice_chip.h"
#include "core/widgets/scroll_bars.h"
#include "features/pos/texts.h"
#include "features/pos/ui/scroll_motion.h"
#include "features/products/data/catalog_store.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

namespace {

constexpr int kCategoryBarGap = 8;
const QColor kIconRed = AppColors::argb(0xFFEF4B45);

// Order counts: the same tiles in another sequence are a difference and lead to a rebuild.
bool sameTiles(const QList<CatalogTile> &a, const QList<CatalogTile> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].name != b[i].name || a[i].count != b[i].count || a[i].icon != b[i].icon)
            return false;
    return true;
}

} // namespace

CategoryBar::CategoryBar(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The scroll area leaves the strip's size alone, so the strip must be given its size with
    // adjustSize() after its chips change.
    setWidgetResizable(false);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    m_strip = new QWidget;
    m_strip->setAutoFillBackground(false);
    m_row = new QHBoxLayout(m_strip);
    m_row->setContentsMargins(0, 2, 0, 2);
    m_row->setSpacing(0);
    setWidget(m_strip);
    ScrollBars::slimWhenCut(this, kHeight);
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    viewport()->installEventFilter(this);
}

void CategoryBar::setChips(const QList<CatalogTile> &tiles, const CatalogKey &selected)
{
    if (!sameTiles(tiles, m_tiles))
        build(tiles);
    // On the first call m_selected is empty, which counts as a move, so the initial selection is
    // revealed too.
    const bool moved = !m_selected || *m_selected != selected;
    m_selected = selected;
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(m_keys[i] == selected);
    if (moved)
        reveal();
}

void CategoryBar::build(const QList<CatalogTile> &tiles)
{
    m_tiles = tiles;
    qDeleteAll(m_chips);
    m_chips.clear();
    m_keys.clear();
    // Deleting a layout item does not delete its widget, so the chips are deleted on their own
    // above; this loop clears what is left, such as the gaps between them.
    while (QLayoutItem *item = m_row->takeAt(0))
        delete item;
    const PosTexts t(l10nOf(this));
    for (const CatalogTile &tile : tiles) {
        QString name = tile.name.value_or(QString());
        char16_t icon = 0;
        if (const QString *text = std::get_if<QString>(&tile.key)) {
            if (*text == PosCatalogState::kAll) {
                name = t.catalogAll();
            } else if (*text == PosCatalogState::kFavorites) {
                // With no favourites the tile gets no chip, so m_chips can be shorter than
                // m_tiles. Look chips up through m_keys, not by tile index.
                if (tile.count <= 0)
                    continue;
                name = t.catalogFavorites();
                icon = AppIcons::star;
            }
        } else {
            const char16_t named = AppIcons::named(CatalogStore::categoryIcon(&tile.icon));
            icon = named ? named : AppIcons::category;
        }
        auto *chip = new ChoiceChip(name + QStringLiteral("  ") + QString::number(tile.count), m_strip, icon);
        chip->setCheckMark(false);
        chip->setIconColor(kIconRed);
        chip->setFocusPolicy(Qt::NoFocus);
        // The lambda needs its own copy of the key, since the tile reference ends with the loop
        // step.
        const CatalogKey key = tile.key;
        connect(chip, &QPushButton::clicked, this, [this, key] {
            if (onOpen)
                onOpen(key);
        });
        m_row->addWidget(chip);
        m_row->addSpacing(kCategoryBarGap);
        m_chips << chip;
        m_keys << key;
    }
    m_strip->adjustSize();
}

// Null when nothing is selected yet or the selected key has no chip, as with Favorites at a count
// of 0.
ChoiceChip *CategoryBar::selectedChip() const
{
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        if (m_selected && m_keys[i] == *m_selected)
            return m_chips[i];
    return nullptr;
}

void CategoryBar::reveal()
{
    // After the next frame: the strip has its width and the chips their places by then.
    QTimer::singleShot(0, this, [self = QPointer<CategoryBar>(this)] {
        if (self)
            self->centre();
    });
}

void CategoryBar::centre()
{
    ChoiceChip *chip = selectedChip();
    if (!chip || !isVisible())
        return;
    m_strip->adjustSize();
    // A chip centred at 500 in a view 300 wide gives 500 - 150 = 350. Right to left, in a strip
    // 1000 wide with the chip at 700, it gives 1000 - 700 - 150 = 150.
    const int chipCentre = chip->geometry().center().x();
    const int view = viewport()->width();
    // A right-to-left strip is placed from the right edge, so its offset counts from there.
    const int target = layoutDirection() == Qt::RightToLeft ? m_strip->width() - chipCentre - view / 2
                                                            : chipCentre - view / 2;
    glideScroll(horizontalScrollBar(), target, kRevealMs);
}

void CategoryBar::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::LocaleChange && !m_tiles.isEmpty()) {
        // "All" and "Favorites" are worded in the bar's language.
        build(m_tiles);
        // build() makes new chips without a selection, so the mark is put back here; setChips()
        // may not run after a language change.
        if (m_selected)
            for (qsizetype i = 0; i < m_chips.size(); ++i)
                m_chips[i]->setSelected(m_keys[i] == *m_selected);
    }
}

bool CategoryBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport() && event->type() == QEvent::Wheel) {
        // A mouse wheel has no sideways axis: its turn moves the strip along at once.
        auto *wheel = static_cast<QWheelEvent *>(event);
        // Pixel deltas come from devices that report exact distances; otherwise the wheel angle is
        // used. A delta of -120 takes the bar from 50 to 170, or to its maximum if that is less.
        const int delta = wheel->pixelDelta().y() != 0 ? wheel->pixelDelta().y() : wheel->angleDelta().y();
        QScrollBar *bar = horizontalScrollBar();
        bar->setValue(std::clamp(bar->value() - delta, 0, bar->maximum()));
        return true;
    }
    // The base class filters the strip's own events to follow its size, so whatever is not handled
    // here must reach it.
    return QScrollArea::eventFilter(watched, event);
}
