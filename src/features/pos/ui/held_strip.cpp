/*
 * Shows the open cart and the parked carts as a row of tabs, and brings a parked cart back when
 * its tab is clicked. Cart changes request a render through m_afterCart; render() then edits the
 * open cart's tab in place and remakes the parked tabs only when their texts differ. The first
 * entry of m_tabs is the open cart, and entry i + 1 stands for held cart i. Resuming is a
 * coroutine that reads fresh products first, so the strip, the cart and the held list may all have
 * changed by the time it continues.
 */
#include "features/pos/ui/held_strip.h"

#include "core/errors/uncaught.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/fmt.h"
#include "core/utils/json.h"
#include "core/utils/watch.h"
#include "core/widgets/after_paint.h"
#include "core/widgets/context.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/data/cart_totals.h"
#include "features/pos/data/fresh_products.h"
#include "features/pos/texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolButton>

namespace {

constexpr int kHeldTabHeight = 36;

// Empty when the cart has no contact; the caller then puts its own label in place of the name.
QString heldContactName(const std::optional<json::object> &contact)
{
    return contact ? Json::text(*contact, "name") : QString();
}

// The text also serves render() as the test for change, so whatever a tab is to keep up to date
// has to appear in it.
QString heldTabText(const QString &label, qsizetype lines, double total)
{
    return label + QStringLiteral(" · ") + QString::number(lines) + QStringLiteral(" · ") + Fmt::money(total);
}

QToolButton *heldTab(QWidget *parent, const QString &text, bool current)
{
    auto *tab = new QToolButton(parent);
    tab->setObjectName(current ? QStringLiteral("currentTab") : QStringLiteral("heldTab"));
    tab->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tab->setFixedHeight(kHeldTabHeight);
    tab->setCursor(current ? Qt::ArrowCursor : Qt::PointingHandCursor);
    const QColor tone = current ? AppColors::brand : AppColors::slate;
    tab->setIcon(AppIcons::icon(current ? AppIcons::shoppingCart : AppIcons::pause, tone));
    tab->setIconSize(QSize(16, 16));
    tab->setText(text);
    QFont font = tab->font();
    font.setBold(current);
    tab->setFont(font);
    tab->setStyleSheet(current ? QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 8px;"
                                                " padding: 0 10px; color: %3; }")
                                     .arg(AppColors::css(AppColors::withOpacity(AppColors::brand, 0.08)),
                                          AppColors::css(AppColors::brand), AppColors::css(AppColors::text))
                               : QStringLiteral("QToolButton { background: transparent; border: 1px solid %1;"
                                                " border-radius: 8px; padding: 0 10px; color: %2; }"
                                                "QToolButton:hover { background: %3; }")
                                     .arg(AppColors::css(AppColors::border), AppColors::css(AppColors::text),
                                          AppColors::css(AppColors::line)));
    return tab;
}

} // namespace

HeldStrip::HeldStrip(CartCubit &cart, CatalogStore &catalog, QWidget *parent)
    : QWidget(parent), m_cart(cart), m_catalog(catalog)
{
    setObjectName(QStringLiteral("HeldStrip"));
    setFixedHeight(kHeight);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 0, 8, 0);
    outer->setSpacing(6);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_row = new QWidget(m_scroll);
    m_row->setAutoFillBackground(false);
    m_tabsBox = new QHBoxLayout(m_row);
    m_tabsBox->setContentsMargins(0, 0, 0, 0);
    m_tabsBox->setSpacing(6);
    // The stretch stays last and takes the spare width, keeping the tabs at the leading side. Tabs
    // are inserted at explicit positions before it.
    m_tabsBox->addStretch(1);
    m_scroll->setWidget(m_row);
    outer->addWidget(m_scroll, 1);

    m_hold = new QToolButton(this);
    m_hold->setObjectName(QStringLiteral("hold"));
    AppButtons::icon(m_hold);
    m_hold->setIcon(AppIcons::icon(AppIcons::add, AppColors::slate));
    connect(m_hold, &QToolButton::clicked, this, [this] { m_cart.hold(); });
    outer->addWidget(m_hold);

    // The open cart's tab changes with every scan; it is drawn after the scanned line and the
    // bill.
    m_afterCart = new AfterPaint(this, [this] { render(); }, 2);
    watch(&m_cart, this, [this](const CartState &) { m_afterCart->request(); });
}

// Leaves out tabs whose widget has been destroyed, so a position in this list need not match one
// in m_tabs.
QList<QToolButton *> HeldStrip::tabs() const
{
    QList<QToolButton *> out;
    for (const QPointer<QToolButton> &tab : m_tabs)
        if (tab)
            out << tab.data();
    return out;
}

void HeldStrip::render()
{
    // render() is also called directly on a language change, so m_afterCart is told here,
    // whichever way the call came. The null check covers a call made before the constructor has
    // set it.
    if (m_afterCart)
        m_afterCart->settled();
    const CartState &state = m_cart.state();
    const PosTexts t(l10nOf(this));
    m_hold->setToolTip(t.heldNewSale());
    // An empty cart cannot be parked.
    m_hold->setEnabled(!state.isEmpty());

    // Every scan changes the open cart's tab; the parked carts' tabs change only when a cart is
    // parked or brought back, and only then are they made again.
    const QString owner = heldContactName(state.contact());
    const QString currentText =
        heldTabText(owner.isEmpty() ? t.heldCurrent() : owner, state.lines().size(), state.totals().total());
    if (m_tabs.isEmpty() || !m_tabs.first()) {
        QToolButton *current = heldTab(m_row, currentText, true);
        m_tabs = {current};
        // m_tabs now holds the open cart alone. Clearing the remembered texts makes the comparison
        // below fail if there are parked carts, so their tabs are built again.
        m_heldTexts.clear();
        m_tabsBox->insertWidget(0, current);
    } else if (m_tabs.first()->text() != currentText) {
        m_tabs.first()->setText(currentText);
    }

    const QList<HeldCart> &held = state.held();
    QStringList heldTexts;
    for (const HeldCart &cart : held) {
        const QString name = heldContactName(cart.contact());
        // A cart without a contact name is labelled with the time it was parked. The total is
        // worked out from the cart's own lines and discount.
        heldTexts << heldTabText(name.isEmpty() ? Fmt::time(cart.at()) : name, cart.lines().size(),
                                 CartTotals(cart.lines(), cart.discount()).total());
    }
    if (heldTexts == m_heldTexts)
        return;
    m_heldTexts = heldTexts;
    // Starts at 1 to spare the open cart's tab, which resize(1) then keeps as the only entry.
    for (qsizetype i = 1; i < m_tabs.size(); ++i)
        delete m_tabs[i].data();
    m_tabs.resize(1);
    for (qsizetype i = 0; i < heldTexts.size(); ++i) {
        QToolButton *tab = heldTab(m_row, heldTexts[i], false);
        // The tab remembers a position, not a cart. A click handler cannot wait for the coroutine,
        // so its task is handed to Uncaught::detach.
        connect(tab, &QToolButton::clicked, this, [this, i] { Uncaught::detach(resume(i)); });
        m_tabs << tab;
        // Position 0 is the open cart's tab, so held cart 0 goes to 1.
        m_tabsBox->insertWidget(int(i + 1), tab);
    }
}

QCoro::Task<> HeldStrip::resume(qsizetype index)
{
    // A second click is ignored while the first is still reading products. The range check covers
    // a tab whose position is no longer in the list.
    if (m_resuming || index < 0 || index >= m_cart.state().held().size())
        co_return;
    m_resuming = true;
    // The strip or the cart may be destroyed while the coroutine is suspended, so both are
    // followed by guarded pointers and checked again before use.
    QPointer<HeldStrip> self(this);
    QPointer<CartCubit> cart(&m_cart);
    // The clicked cart is known by its parking time and lines, so that a list that changes
    // during the look-ups still resumes the cart that was clicked.
    const HeldCart clicked = m_cart.state().held()[index];
    QHash<qint64, Product> fresh;
    try {
        QCoro::Task<QHash<qint64, Product>> reading = freshProducts(m_catalog, clicked.lines());
        fresh = co_await std::move(reading);
    } catch (...) {
        // The flag must be cleared on failure as well, or the strip would ignore every later
        // click. The error is then passed on.
        if (self)
            m_resuming = false;
        throw;
    }
    if (!self || !cart)
        co_return;
    m_resuming = false;
    // The list is read again rather than indexed with the old position: if the clicked cart was at
    // 2 and cart 0 has gone meanwhile, it is found at 1.
    const QList<HeldCart> &now = cart->state().held();
    for (qsizetype i = 0; i < now.size(); ++i) {
        // Of the lines only their number is compared, along with the parking time and the contact.
        // The first match is resumed; with no match nothing happens.
        if (now[i].at() == clicked.at() && now[i].lines().size() == clicked.lines().size() &&
            now[i].contact() == clicked.contact()) {
            cart->resume(i, fresh);
            co_return;
        }
    }
}

void HeldStrip::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The open cart's label and the button's tooltip are worded in the current language, so they
    // are set again at once.
    if (event->type() == QEvent::LocaleChange)
        render();
}
