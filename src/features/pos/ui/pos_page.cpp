/*
 * Runs the till: PosPage restores the sale cart and shares it with the PosView inside it, which
 * turns codes and picks into cart lines and payments into sales. A code reaches the cart directly
 * or by way of pick(), which may first ask for a variant or a weight. The checkout panel calls
 * finish(), which checks serials and stock, submits the sale, marks the cart completed, then sees
 * to the receipt and the drawer. These steps are coroutines that may resume after the screen has
 * gone, so they take a guarded pointer before the first await and test it before touching the
 * screen again.
 */
#include "features/pos/ui/pos_page.h"

#include "core/auth/session.h"
#include "core/auth/session_cubit.h"
#include "core/errors/api_exception.h"
#include "core/errors/friendly_error.h"
#include "core/errors/uncaught.h"
#include "core/printing/printer_service.h"
#include "core/scanner/physical_key.h"
#include "core/scanner/scale_barcode.h"
#include "core/services/app_services.h"
#include "core/sync/sync_cubit.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/fmt.h"
#include "core/utils/json.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/hardware_scanner_listener.h"
#include "core/widgets/key_bindings.h"
#include "core/widgets/print/print_actions.h"
#include "core/widgets/toaster.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/data/cart_persistence.h"
#include "features/pos/data/invoice_submitter.h"
#include "features/pos/data/pos_catalog_cubit.h"
#include "features/pos/data/stock_check.h"
#include "features/pos/texts.h"
#include "features/pos/ui/cart_list.h"
#include "features/pos/ui/held_strip.h"
#include "features/pos/ui/serials_problem.h"
#include "features/pos/ui/pos_toolbar.h"
#include "features/pos/ui/products_pane.h"
#include "features/pos/ui/summary_panel.h"
#include "features/pos/ui/till_columns.h"
#include "features/products/data/catalog_store.h"
#include "features/products/ui/variant_picker.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The guarded pointer turns null by itself when the panel is destroyed, so PosView's destructor
// has nothing to clear. A newer till overwrites the slot, and an older one going afterwards does
// not disturb it.
QPointer<SummaryPanel> &posSummarySlot()
{
    static QPointer<SummaryPanel> panel;
    return panel;
}

// A quantity as the dialog starts with it: "2", or "2.5" without trailing zeros.
QString posQtyText(double quantity)
{
    if (quantity == std::floor(quantity))
        return QString::number(qint64(quantity));
    // With three decimals 2.5 is first written "2.500"; the loop then drops the two zeros at the
    // end.
    QString text = QString::number(quantity, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

// Digits are turned into Latin ones and read in the C locale, so the result does not depend on the
// system's language. Blank or unreadable text, infinity and NaN give none. Zero and negative
// numbers come through: pick() turns them down itself, quickQty() hands them to the cart.
std::optional<double> posNumber(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(Fmt::latinDigits(text.trimmed()), &ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

} // namespace

PosView::PosView(AppServices &services, SessionCubit &session, SyncCubit *sync, std::shared_ptr<CartCubit> cart,
                 QWidget *parent)
    : CartScreen(services, session, sync, std::move(cart), parent)
{
    setObjectName(QStringLiteral("PosView"));
    const PosTexts t(l10nOf(this));
    // No session, no branch or an empty branch name each leave the title without a subtitle.
    std::optional<QString> branch;
    if (const std::optional<Session> active = m_session.session())
        if (const std::optional<json::object> map = active->branch())
            if (const QString name = Json::text(*map, "name"); !name.isEmpty())
                branch = name;
    Setup setup{.icon = AppIcons::pointOfSale, .title = t.posTitle(), .subtitle = branch, .sale = true};
    setup.checkout.contactType = QStringLiteral("customer");
    setup.checkout.onFinish = [this](PaymentResult result) { return finish(std::move(result)); };
    setup.onPick = [this](const Product &product) { pick(product); };
    setup.onCode = [this](const QString &text) { code(text); };
    // The panel is looked up when the call comes, not captured here: the slot is filled only after
    // lay() has run.
    setup.onFinish = [] {
        if (SummaryPanel *panel = summaryKey())
            panel->finish();
    };
    lay(std::move(setup));
    posSummarySlot() = m_summary;

    using namespace PhysicalKey;
    // A QCoro task starts at once and runs on when the returned object is dropped, so the key
    // handlers need not keep it.
    m_keys->add(KeyCombo(F3), [this] { quickQty(); });
    m_keys->add(KeyCombo(F11), [this] { openDrawerManually(this); });
}

PosView::~PosView() = default;

SummaryPanel *PosView::summaryKey()
{
    return posSummarySlot().data();
}

QCoro::Task<> PosView::code(QString text)
{
    QPointer<PosView> self(this);
    // Without a session an empty one stands in, so the code is still looked up, with the scale
    // setup that empty settings give.
    const Session session = m_session.session().value_or(Session(json::object{}));
    const ScaleSetup scale = ScaleSetup::of(session.settingsMap());
    CatalogStore &catalog = *m_services.catalog;
    QCoro::Task<std::optional<CodeMatch>> finding = catalog.findByCode(text, scale.mode, scale.prefix);
    const std::optional<CodeMatch> match = co_await std::move(finding);
    if (!self)
        co_return;
    if (match) {
        // A group needs a variant chosen, so it goes through pick(). Other matches are added
        // straight away with the quantity and price of the match, without the weight prompt pick()
        // could show.
        if (match->product.isGroup())
            co_await pick(match->product, match->price, match->quantity);
        else
            m_cart->add(match->product, match->quantity, match->price);
        co_return;
    }
    QCoro::Task<QList<Product>> searching = catalog.products(2, std::nullopt, text);
    const QList<Product> found = co_await std::move(searching);
    if (!self)
        co_return;
    // Only a single hit is taken as the product meant. None or several end in the toast, and the
    // cart stays as it was.
    if (found.size() == 1) {
        pick(found.first());
        co_return;
    }
    toast(this, PosTexts(l10nOf(this)).posNotRegistered() + QStringLiteral(": ") + text, {}, true);
}

QCoro::Task<> PosView::pick(Product product, std::optional<double> price, double quantity)
{
    QPointer<PosView> self(this);
    // Shares ownership for the length of the prompts, so the cart does not hang on the screen
    // staying open.
    std::shared_ptr<CartCubit> cart = m_cart;
    if (product.isGroup()) {
        const std::optional<Session> session = m_session.session();
        QCoro::Task<QList<VariantPick>> picking = pickVariants(
            this, product, cart->quantities(), session ? session->defaultWarehouseId() : std::nullopt);
        const QList<VariantPick> picked = co_await std::move(picking);
        if (!self)
            co_return;
        // The quantity that came with the code multiplies what was picked: 3 of a variant under a
        // code standing for 2 adds 6.
        for (const VariantPick &one : picked)
            cart->add(one.first, one.second * quantity, price);
        co_return;
    }
    // Quantity 1 without a price is how a plain pick arrives, so the weight is still unknown and
    // is asked for. A code that brought 0.35, or a price, skips the prompt.
    if (product.isWeighted() && quantity == 1 && !price) {
        PromptOptions options;
        options.label = PosTexts(l10nOf(this)).editWeight();
        options.number = true;
        options.decimals = 3;
        QCoro::Task<std::optional<QString>> asking = promptDialog(this, product.name(), std::move(options));
        const std::optional<QString> typed = co_await std::move(asking);
        if (!self || !typed)
            co_return;
        const std::optional<double> weight = posNumber(*typed);
        // Text that is no number, zero or less ends the pick with nothing added.
        if (!weight || *weight <= 0)
            co_return;
        quantity = *weight;
    }
    cart->add(product, quantity, price);
}

QCoro::Task<> PosView::quickQty()
{
    const CartState &state = m_cart->state();
    if (state.lines().isEmpty())
        co_return;
    // Brings any last index into range: with 3 lines, -1 gives 0 and 7 gives 2. The empty cart has
    // to be turned away first, since the upper bound would be -1, below the lower one, which
    // std::clamp does not allow.
    const qsizetype index = std::clamp<qsizetype>(m_cart->lastIndex(), 0, state.lines().size() - 1);
    const CartLine line = state.lines()[index];
    QPointer<PosView> self(this);
    std::shared_ptr<CartCubit> cart = m_cart;
    PromptOptions options;
    options.label = PosTexts(l10nOf(this)).editQuantity();
    options.number = true;
    options.decimals = line.product().isWeighted() ? 3 : 0;
    options.initial = posQtyText(line.quantity());
    QCoro::Task<std::optional<QString>> asking = promptDialog(this, line.product().displayName(), std::move(options));
    const std::optional<QString> typed = co_await std::move(asking);
    if (!self || !typed)
        co_return;
    if (const std::optional<double> quantity = posNumber(*typed))
        cart->setQuantity(index, *quantity);
}

// Up to beginCheckout() each way out leaves the sale unstarted. Serials come first, as they need
// neither a prompt nor an await. An exception from the submission is not caught here: it travels
// to the caller through the task.
QCoro::Task<> PosView::finish(PaymentResult result)
{
    const PosTexts t(l10nOf(this));
    if (const std::optional<QString> problem = serialsProblem(t, m_cart->state().lines())) {
        toast(this, *problem, {}, true);
        co_return;
    }
    QPointer<PosView> self(this);
    // The cart and the services outlive the screen: a sale that returns after the screen has
    // gone must still empty its cart and draft, or it would be sold again under its old id.
    std::shared_ptr<CartCubit> cart = m_cart;
    AppServices &services = m_services;
    QPointer<SyncCubit> sync = m_sync;
    const Session session = m_session.session().value_or(Session(json::object{}));
    const AppLocalizations &l10n = l10nOf(this);

    StockPrompts prompts;
    // The stock check may ask after the screen has gone: the answer is then no, and refusals go
    // unsaid.
    prompts.confirm = [self](QString title, QString message, QString confirmLabel) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        ConfirmOptions options{.title = title, .confirmLabel = confirmLabel, .danger = true};
        QCoro::Task<bool> asking = confirmDialog(self, message, options);
        co_return co_await std::move(asking);
    };
    prompts.refuse = [self](QString text) {
        if (self)
            toast(self, text, {}, true);
    };
    QCoro::Task<std::optional<bool>> checking = confirmStock(cart->state().lines(), session, l10n, std::move(prompts));
    // No value means the sale must not go on. False is a go-ahead as well, only without leave to
    // oversell; the flag is passed on in the submit options.
    const std::optional<bool> oversell = co_await std::move(checking);
    if (!oversell || !self)
        co_return;

    // Checked before beginCheckout(), so a sale that has no warehouse to go to does not begin its
    // checkout.
    const std::optional<qint64> warehouse = session.defaultWarehouseId();
    if (!warehouse)
        throw ApiException(t.posNoWarehouse(), 422);
    const QString uuid = cart->beginCheckout();
    SubmitOptions options;
    options.uuid = uuid;
    options.change = result.change;
    options.rounding = result.rounding;
    options.allowOversell = *oversell;
    QCoro::Task<json::object> submitting = services.submitter->submit(
        cart->state(), result.payments, session, QString::fromLatin1(InvoiceSubmitter::kSaleType), *warehouse, options);
    // If this throws, completed() is not reached and the cart keeps its lines for another attempt.
    json::object invoice = co_await std::move(submitting);

    // The sale is made: whatever became of the screen, its cart and draft must say so.
    cart->completed(invoice);
    if (sync)
        sync->refreshPending();
    if (!self)
        co_return;

    const bool offline = Json::flag(invoice, InvoiceSubmitter::kCreatedOffline);
    // A quick amount finishes the sale at once, before the panel could show the change: the
    // cashier reads here what to hand back.
    QString message = offline ? t.posSavedOffline() : t.posSaleCompleted();
    // Change of zero is not mentioned.
    if (result.change > 0)
        message += QStringLiteral(" • ") + t.payChange() + QStringLiteral(": ") + Fmt::money(result.change);
    if (result.autoPrint) {
        toast(this, message);
        Uncaught::detach(PrintActions(this).printInvoice(invoice));
    } else {
        // The toast's button can be pressed after the view has gone, so it holds a guarded pointer
        // and its own copy of the invoice.
        QPointer<PosView> printer(this);
        toast(this, message, {ToastAction(t.posPrint(), [printer, invoice] {
                                  if (printer)
                                      PrintActions(printer).printInvoice(invoice);
                              }, AppIcons::print)});
    }
    // The drawer does not wait for the receipt: a printer slow to take it, or stuck, must not
    // keep the change shut in.
    const bool cash = std::any_of(result.payments.begin(), result.payments.end(), [](const json::object &payment) {
        // One cash payment among several is enough: a sale split between card and cash opens the
        // drawer too.
        return Json::text(payment, "method") == QLatin1String("cash");
    });
    if (cash)
        popDrawer();
}

QCoro::Task<> PosView::popDrawer()
{
    QPointer<PosView> self(this);
    // finish() and the retry button both drop this task, so nobody would receive an exception that
    // escaped. It is kept here and shown as a toast, provided the view is still there.
    std::exception_ptr failure;
    try {
        QCoro::Task<void> kicking = m_services.printer->openDrawerAfterSale();
        co_await std::move(kicking);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self)
        co_return;
    const PosTexts t(l10nOf(this));
    // Each press starts popDrawer() afresh, so another failure offers the button again.
    Toaster::show(this, friendlyError(l10nOf(this), failure), {ToastAction(t.posTryAgain(), [self] {
                      if (self)
                          self->popDrawer();
                  }, AppIcons::refresh)},
                  ToastKind::error);
}

PosPage::PosPage(AppServices &services, SessionCubit &session, SyncCubit *sync, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PosPage"));
    const Session active = session.session().value_or(Session(json::object{}));
    // The cart is shared with running sales and can outlive the page, so its callbacks test a
    // guarded pointer before showing anything.
    QPointer<PosPage> self(this);
    RestoredCartOptions options;
    options.onLimit = [self](const Product &product) {
        if (self)
            toast(self, outOfStockText(l10nOf(self), product), {}, true);
    };
    options.onUnpriced = [self](const Product &product) {
        if (self)
            toast(self, unpricedText(l10nOf(self), product), {}, true);
    };
    m_cart = std::shared_ptr<CartCubit>(restoredCart(*services.db, *services.clock, active,
                                                     QString::fromLatin1(CartPersistence::kPosKey), false,
                                                     std::move(options)));
    // Settled before the view is made, so the view starts from the settled cart. Without a
    // submitter nothing is settled and no message is due.
    m_restoredSold = services.submitter && settleRestoredCart(*m_cart, *services.submitter);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    m_view = new PosView(services, session, sync, m_cart, this);
    box->addWidget(m_view);
}

PosPage::~PosPage() = default;

void PosPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_restoredSold) {
        // Lowered before the toast, so hiding and showing the page again does not repeat the
        // message.
        m_restoredSold = false;
        toast(this, PosTexts(l10nOf(this)).posRestoredCartSold());
    }
}
