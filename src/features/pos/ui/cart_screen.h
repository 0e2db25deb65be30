#pragma once

#include "features/pos/ui/summary_panel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppServices;
class CartCubit;
class CartList;
class DeskTopBar;
class HeldStrip;
class HardwareScannerListener;
class KeyBindings;
class PosCatalogCubit;
class PosToolbar;
class Product;
class ProductsPane;
class SessionCubit;
class SyncCubit;

// What the till and the purchase screen are both made of: a top bar with the cart's toolbar,
// the catalogue, held carts, cart lines and checkout side by side over one cart, and the
// scanner. Each screen says what its bar shows and what a pick, a code and the finish do.
class CartScreen : public QWidget
{
    Q_OBJECT
public:
    ~CartScreen() override;

    CartCubit &cart() const { return *m_cart; }
    PosCatalogCubit &catalog() const { return *m_catalog; }
    ProductsPane *pane() const { return m_pane; }
    HeldStrip *heldStrip() const { return m_held; }
    CartList *cartList() const { return m_list; }
    SummaryPanel *summary() const { return m_summary; }
    PosToolbar *toolbar() const { return m_toolbar; }

protected:
    CartScreen(AppServices &services, SessionCubit &session, SyncCubit *sync, std::shared_ptr<CartCubit> cart,
               QWidget *parent);

    struct Setup
    {
        // The bar: icon, title and a line under it.
        char16_t icon{};
        QString title{};
        std::optional<QString> subtitle{};
        // A sale (true) or a purchase: the toolbar offers what goes with it.
        bool sale = true;
        SummaryPanel::Params checkout{};
        std::function<void(const Product &)> onPick{};
        // A code typed into the catalogue's search or read by the scanner.
        std::function<void(const QString &)> onCode{};
        // Enter in the catalogue with an empty search: the checkout's finish.
        std::function<void()> onFinish{};
    };
    // Lays the screen out; each screen calls it once from its constructor.
    void lay(Setup setup);

    AppServices &m_services;
    SessionCubit &m_session;
    QPointer<SyncCubit> m_sync;
    std::shared_ptr<CartCubit> m_cart;
    std::unique_ptr<PosCatalogCubit> m_catalog;
    ProductsPane *m_pane = nullptr;
    HeldStrip *m_held = nullptr;
    CartList *m_list = nullptr;
    SummaryPanel *m_summary = nullptr;
    PosToolbar *m_toolbar = nullptr;
    DeskTopBar *m_bar = nullptr;
    // F2 to the catalogue's search; a screen adds its own keys here.
    KeyBindings *m_keys = nullptr;
};
