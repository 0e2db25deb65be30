#pragma once

#include "features/pos/data/pos_catalog_cubit.h"

#include <QList>
#include <QScrollArea>

#include <functional>

class ChoiceChip;
class QHBoxLayout;

// The one-line strip of category chips over the product list: "All", "Favorites" when there
// are favourites, then every category with its product count. The chosen chip is kept in view.
class CategoryBar final : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int kHeight = 36;
    static constexpr int kRevealMs = 180;

    explicit CategoryBar(QWidget *parent = nullptr);

    std::function<void(const CatalogKey &)> onOpen;

    // The chips follow the catalogue's tiles (which carry the counts); the bar moves only when
    // `selected` differs from before.
    void setChips(const QList<CatalogTile> &tiles, const CatalogKey &selected);
    QList<ChoiceChip *> chips() const { return m_chips; }
    ChoiceChip *selectedChip() const;
    // Brings the selected chip to the middle once the strip is laid out.
    void reveal();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build(const QList<CatalogTile> &tiles);
    void centre();

    QWidget *m_strip = nullptr;
    QHBoxLayout *m_row = nullptr;
    QList<ChoiceChip *> m_chips;
    QList<CatalogKey> m_keys;
    QList<CatalogTile> m_tiles;
    std::optional<CatalogKey> m_selected;
};
