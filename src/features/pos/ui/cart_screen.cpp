/*
 * Assembles a screen around one shared cart and a catalogue cubit that it owns. The constructor
 * only stores its dependencies; the widgets are made by lay(), so until it runs their accessors
 * return null. Codes typed in the pane and codes read by the scanner end in the same callback, and
 * the pane can also ask how many keys the scanner has gathered.
 */
#include "features/pos/ui/cart_screen.h"

#include "core/scanner/physical_key.h"
#include "core/services/app_services.h"
#include "core/sync/sync_cubit.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/hardware_scanner_listener.h"
#include "core/widgets/key_bindings.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/data/pos_catalog_cubit.h"
#include "features/pos/ui/pos_toolbar.h"
#include "features/pos/ui/products_pane.h"
#include "features/pos/ui/till_columns.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// A scanner burst: at least this many keys, each within the gap of the one before.
constexpr int kCartScanMinLength = 4;
constexpr std::chrono::milliseconds kCartScanGap{60};

} // namespace

CartScreen::CartScreen(AppServices &services, SessionCubit &session, SyncCubit *sync, std::shared_ptr<CartCubit> cart,
                       QWidget *parent)
    : QWidget(parent),
      m_services(services),
      m_session(session),
      m_sync(sync),
      m_cart(std::move(cart)),
      m_catalog(std::make_unique<PosCatalogCubit>(*services.catalog, *services.clock))
{
}

// Defaulted here, where PosCatalogCubit is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
CartScreen::~CartScreen() = default;

void CartScreen::lay(Setup setup)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_toolbar = new PosToolbar(*m_cart, setup.sale, this);
    m_bar = new DeskTopBar({.icon = setup.icon, .title = setup.title, .subtitle = setup.subtitle,
                            .actions = {m_toolbar}, .back = false},
                           this);
    outer->addWidget(m_bar);

    auto *row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    outer->addLayout(row, 1);

    const TillColumns columns = TillColumns::lay(this, row, m_services, *m_catalog, *m_cart, std::move(setup.checkout));
    m_pane = columns.pane;
    m_held = columns.held;
    m_list = columns.list;
    m_summary = columns.summary;

    m_pane->onPick = setup.onPick;
    // Copied, not moved: the scanner below takes the same callback, and moving it here would leave
    // nothing to hand on.
    m_pane->onCode = setup.onCode;
    m_pane->onFinish = std::move(setup.onFinish);

    m_keys = new KeyBindings(this, {{KeyCombo(PhysicalKey::F2), [] { PageSearch::focus(); }}});
    QPointer<HardwareScannerListener> scanner =
        new HardwareScannerListener(this, std::move(setup.onCode), kCartScanMinLength, kCartScanGap);
    // The guarded pointer makes this return 0 once the listener has been destroyed.
    m_pane->scanKeys = [scanner] { return scanner ? scanner->gathered() : 0; };
    m_pane->scanGap = kCartScanGap;
}
