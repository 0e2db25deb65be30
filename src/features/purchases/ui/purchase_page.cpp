/*
 * Runs the purchase screen. The page restores a cart from its stored draft and, when first shown,
 * builds a view over it that hands callbacks to the shared cart screen. Picked products and
 * scanned codes both end in add, which fills the cart and may wait on a variant picker or line
 * editor. Finishing validates, submits, empties the cart and then deals with stickers. These steps
 * are coroutines that can outlast the widget, so the cart is shared and the view is checked after
 * a wait before it is touched again.
 */
#include "features/purchases/ui/purchase_page.h"

#include "core/auth/session.h"
#include "core/auth/session_cubit.h"
#include "core/errors/api_exception.h"
#include "core/errors/uncaught.h"
#include "core/scanner/physical_key.h"
#include "core/scanner/scale_barcode.h"
#include "core/services/app_services.h"
#include "core/sync/sync_cubit.h"
#include "core/theme/app_icons.h"
#include "core/utils/json.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/hardware_scanner_listener.h"
#include "core/widgets/key_bindings.h"
#include "core/widgets/toaster.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/data/cart_persistence.h"
#include "features/pos/data/invoice_submitter.h"
#include "features/pos/data/pos_catalog_cubit.h"
#include "features/pos/texts.h"
#include "features/pos/ui/line_editor.h"
#include "features/pos/ui/pos_toolbar.h"
#include "features/pos/ui/products_pane.h"
#include "features/pos/ui/serials_problem.h"
#include "features/pos/ui/summary_panel.h"
#include "features/pos/ui/till_columns.h"
#include "features/products/data/catalog_store.h"
#include "features/products/ui/labels/label_dialog.h"
#include "features/products/ui/variant_picker.h"
#include "features/purchases/data/purchase_labels.h"
#include "features/purchases/texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr char16_t kPurchaseTruck = 0xE558; // local shipping

} // namespace

PurchaseView::PurchaseView(AppServices &services, SessionCubit &session, SyncCubit *sync,
                           std::shared_ptr<CartCubit> cart, QWidget *parent)
    : CartScreen(services, session, sync, std::move(cart), parent)
{
    setObjectName(QStringLiteral("PurchaseView"));
    const PurchasesTexts t(l10nOf(this));
    Setup setup{.icon = kPurchaseTruck, .title = t.newPurchase(), .subtitle = t.purchases(), .sale = false};
    setup.checkout.contactType = QStringLiteral("supplier");
    setup.checkout.finishLabel = t.save();
    // Returned rather than detached, so the caller can await the task and receive what it throws;
    // the callbacks below have no one waiting and are detached.
    setup.checkout.onFinish = [this](PaymentResult result) { return finish(std::move(result)); };
    setup.onPick = [this](const Product &product) { Uncaught::detach(add(product)); };
    setup.onCode = [this](const QString &text) { Uncaught::detach(code(text)); };
    // The panel is looked up when the callback runs, and while there is none the callback does
    // nothing.
    setup.onFinish = [this] {
        if (m_summary)
            Uncaught::detach(m_summary->finish());
    };
    lay(std::move(setup));
}

PurchaseView::~PurchaseView() = default;

QCoro::Task<> PurchaseView::code(QString text)
{
    // Becomes null when the view is destroyed, which can happen while the lookup is waiting.
    QPointer<PurchaseView> self(this);
    // The store's own scale settings, as at the till: a price-mode label read as a weight would
    // receive the wrong quantity.
    const Session session = m_session.session().value_or(Session(json::object{}));
    const ScaleSetup scale = ScaleSetup::of(session.settings());
    QCoro::Task<std::optional<CodeMatch>> finding = m_services.catalog->findByCode(text, scale.mode, scale.prefix);
    const std::optional<CodeMatch> match = co_await std::move(finding);
    if (!self)
        co_return;
    if (!match) {
        toast(this, PurchasesTexts(l10nOf(this)).notRegistered() + QStringLiteral(": ") + text, {}, true);
        co_return;
    }
    // The quantity found with the code applies to a plain product only; for a group, add ignores
    // it and takes the typed quantity of each variant.
    co_await add(match->product, match->quantity);
}

QCoro::Task<> PurchaseView::add(Product product, double quantity)
{
    QPointer<PurchaseView> self(this);
    // A share of its own keeps the cart alive through the waits below, even if the view goes
    // first.
    std::shared_ptr<CartCubit> cart = m_cart;
    if (product.isGroup()) {
        const std::optional<Session> session = m_session.session();
        QCoro::Task<QList<VariantPick>> picking = pickVariants(
            this, product, cart->quantities(), session ? session->defaultWarehouseId() : std::nullopt, true);
        const QList<VariantPick> picked = co_await std::move(picking);
        if (!self)
            co_return;
        // A cancelled picker returns an empty list, so nothing is added. Variants go straight into
        // the cart, without the line editor that a plain product may open below.
        for (const VariantPick &one : picked)
            cart->add(one.first, one.second);
        co_return;
    }
    cart->add(product, quantity);
    // Only goods tracked by expiry or serial number need more than a quantity, so the rest end
    // here and scanning can go on without a dialog.
    if (!product.trackExpiry() && !Json::flag(product.json(), ProductKey::trackSerials))
        co_return;
    const QList<CartLine> &lines = cart->state().lines();
    // The product is already in the cart by now; an index outside the list only means that no
    // editor opens.
    const qsizetype index = cart->lastIndex();
    if (index < 0 || index >= lines.size())
        co_return;
    QCoro::Task<> editing = editLine(this, *cart, index, lines[index]);
    co_await std::move(editing);
}

QCoro::Task<> PurchaseView::finish(PaymentResult result)
{
    const PurchasesTexts t(l10nOf(this));
    // A copy, taken before any wait: what is checked, submitted and later printed is the same set
    // of lines, whatever happens to the cart meanwhile.
    const CartState state = m_cart->state();
    if (!state.contact()) {
        toast(this, t.chooseSupplier(), {}, true);
        co_return;
    }
    // Both checks come before the reference prompt, so nobody types a number for a purchase that
    // would then be turned back.
    if (const std::optional<QString> problem = serialsProblem(PosTexts(l10nOf(this)), state.lines())) {
        toast(this, *problem, {}, true);
        co_return;
    }
    QPointer<PurchaseView> self(this);
    const Session session = m_session.session().value_or(Session(json::object{}));
    std::optional<QString> reference;
    if (session.flag("ask_supplier_ref")) {
        PromptOptions options;
        options.helper = t.supplierInvoiceHelp();
        options.required = false;
        QCoro::Task<std::optional<QString>> asking = promptDialog(this, t.supplierInvoiceNo(), std::move(options));
        const std::optional<QString> typed = co_await std::move(asking);
        // No value means the prompt was cancelled, and the purchase stops with its cart untouched.
        // An empty answer goes on without a reference, while " A-17 " is sent as "A-17".
        if (!typed || !self)
            co_return;
        if (const QString trimmed = typed->trimmed(); !trimmed.isEmpty())
            reference = trimmed;
    }
    const std::optional<qint64> warehouse = session.defaultWarehouseId();
    // Thrown before anything is submitted, so the caller handles it the same way as a refusal from
    // the submission.
    if (!warehouse)
        throw ApiException(t.noWarehouse(), 422);

    // The cart outlives the screen: a purchase that returns after the screen has gone must still
    // empty its draft, or the same goods would be entered again from it.
    std::shared_ptr<CartCubit> cart = m_cart;
    // Held weakly because it may be gone by the time the submission returns.
    QPointer<SyncCubit> sync = m_sync;
    SubmitOptions options;
    options.supplierRef = reference;
    QCoro::Task<json::object> submitting = m_services.submitter->submit(
        state, result.payments, session, QStringLiteral("purchase"), *warehouse, options);
    // An exception here leaves the function at once, so the cart and its draft stay as they were
    // and the purchase can be tried again.
    co_await std::move(submitting);

    cart->clear();
    if (sync)
        Uncaught::detach(sync->syncNow());
    if (!self)
        co_return;

    // Read from the copy, since the cart has just been emptied.
    const QList<LabelJob> jobs = purchaseLabelJobs(state.lines());
    // Stickers are either printed at once or offered by a button, never both; a purchase of
    // services alone has no jobs and gets neither.
    const bool printNow = result.autoPrint && !jobs.isEmpty();
    QList<ToastAction> actions;
    if (!jobs.isEmpty() && !printNow) {
        // The window, not the screen: the stickers are still wanted after the user moved on.
        QPointer<QWidget> window(this->window());
        actions.append(ToastAction(t.printLabels(), [window, jobs] {
            if (window)
                Uncaught::detach(showLabelDialog(window, jobs));
        }, AppIcons::qrCode));
    }
    toast(this, t.purchaseSaved(), actions);
    if (printNow)
        co_await printStickersNow(this, jobs);
}

PurchasePage::PurchasePage(AppServices &services, SessionCubit &session, SyncCubit *sync, QWidget *parent)
    : QWidget(parent), m_services(services), m_session(session), m_sync(sync)
{
    setObjectName(QStringLiteral("PurchasePage"));
    const Session active = session.session().value_or(Session(json::object{}));
    // Restored before the view exists, so the view starts with the draft's lines already in place.
    // The purchase key names which stored draft is read.
    m_cart = std::shared_ptr<CartCubit>(restoredCart(*services.db, *services.clock, active,
                                                     QString::fromLatin1(CartPersistence::kPurchaseKey), true));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
}

void PurchasePage::showEvent(QShowEvent *event)
{
    // Built once the page stands in its window: its language is then known.
    if (!m_view) {
        // The page is the parent and so deletes the view; the cart is shared with it, not handed
        // over.
        m_view = new PurchaseView(m_services, m_session, m_sync, m_cart, this);
        layout()->addWidget(m_view);
    }
    QWidget::showEvent(event);
}

PurchasePage::~PurchasePage() = default;
