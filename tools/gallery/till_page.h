#pragma once

#include "features/products/data/product.h"

#include <QTemporaryDir>
#include <QWidget>

#include <memory>

class CartCubit;
class CartList;
class CatalogStore;
class Clock;
class LocalDb;
class PosCatalogCubit;
class ProductsPane;

namespace Gallery {

// The till's pieces on a sample shop, side by side as the sale screen places them: the
// products pane and the cart list, over a catalogue in a database of its own.
class TillPage final : public QWidget
{
    Q_OBJECT
public:
    explicit TillPage(bool english, QWidget *parent = nullptr);
    ~TillPage() override;

    ProductsPane *pane() const { return m_pane; }
    CartList *cartList() const { return m_cartList; }
    CartCubit &cart() const { return *m_cart; }
    // A product with colours and sizes, for the variant picker.
    Product tee() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<LocalDb> m_db;
    std::unique_ptr<CatalogStore> m_store;
    std::unique_ptr<PosCatalogCubit> m_catalog;
    std::unique_ptr<CartCubit> m_cart;
    ProductsPane *m_pane = nullptr;
    CartList *m_cartList = nullptr;
};

} // namespace Gallery
