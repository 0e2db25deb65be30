/*
 * Shows a compact summary of one invoice with its action buttons. reload() fetches the invoice and
 * render() turns it into sections and buttons, then swaps a new DetailPanel in for the loading
 * view or the previous panel. The same sections are kept in m_sections, where valueOf() and
 * lineRows() read them back. Payments, returns and a visit to the details page end in changed(),
 * which reloads the panel and tells the owner through its callback.
 */
#include "features/invoices/ui/invoice_panel.h"

#include "core/errors/uncaught.h"
#include "core/l10n/bidi.h"
#include "core/l10n/invoice_labels.h"
#include "core/routing/paths.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/fmt.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/detail_panel.h"
#include "core/widgets/layers.h"
#include "core/widgets/navigation.h"
#include "core/widgets/print/print_actions.h"
#include "core/widgets/script_name.h"
#include "core/widgets/skeleton_rows.h"
#include "features/finance/ui/record_payment_sheet.h"
#include "features/invoices/data/invoice_rules.h"
#include "features/invoices/texts.h"
#include "features/invoices/ui/invoice_icons.h"
#include "features/invoices/ui/invoice_view.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

double panelNumber(const json::object &object, std::string_view key)
{
    return Fmt::toDouble(Json::find(object, key));
}

// Reads the name inside a nested object such as the contact. A missing object, a missing name and
// a null name all give an empty string, which render() shows as a walk-in customer in the
// contact's case.
QString panelNameOf(const json::object &object, std::string_view key)
{
    const json::object *inner = Json::objectAt(object, key);
    const json::value *name = inner ? Json::find(*inner, "name") : nullptr;
    return name && !name->is_null() ? Json::text(*name) : QString();
}

QPushButton *panelButton(const QString &label, char16_t glyph, const QString &name, bool filled)
{
    // The icon is tinted to stand out from its background: white on the filled button, text colour
    // on the others.
    auto *button = new QPushButton(AppIcons::icon(glyph, filled ? AppColors::white : AppColors::text), label);
    ScriptName::set(button, name);
    if (filled)
        AppButtons::confirm(button);
    else
        AppButtons::secondary(button);
    return button;
}

QString panelPath(const char *pattern, qint64 id)
{
    return Paths::fill(pattern, {{QStringLiteral("id"), QString::number(id)}});
}

} // namespace

InvoicePanel::InvoicePanel(qint64 invoiceId, ApiClient &api, std::function<void()> onClose,
                           std::function<void()> onChange, QWidget *parent)
    : QWidget(parent), m_api(api), m_invoiceId(invoiceId), m_onClose(std::move(onClose)), m_onChange(std::move(onChange))
{
    setObjectName(QStringLiteral("invoicePanel"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Kept in m_content so that the first render() replaces it the same way it later replaces an
    // old panel.
    m_content = new LoadingView(6);
    m_layout->addWidget(m_content);
    // Started last, since the task runs at once and render() needs the layout and m_content in
    // place.
    Uncaught::detach(reload());
}

// On failure m_invoice and the current content are left alone, so a failed refresh keeps the
// previous panel on show under the error message.
QCoro::Task<> InvoicePanel::reload()
{
    QPointer<InvoicePanel> self(this);
    InvoicesApi api = m_api;
    try {
        json::object loaded = co_await api.show(m_invoiceId);
        if (Layers::isClosed(self))
            co_return;
        m_invoice = std::move(loaded);
        // Inside the try block, so an exception thrown while building the panel is reported like a
        // failed request.
        render();
    } catch (...) {
        // The loading view stays until another row is chosen.
        if (!Layers::isClosed(self))
            showError(this, std::current_exception());
    }
}

// Needs m_invoice to be set, because it is dereferenced unchecked; reload() stores the invoice
// just before calling.
void InvoicePanel::render()
{
    const AppLocalizations &l10n = l10nOf(this);
    const InvoicesTexts texts(l10n);
    // A copy that the print and share handlers capture, so they do not depend on m_invoice, which
    // the next reload replaces.
    const json::object invoice = *m_invoice;

    DetailSection details(texts.details());
    details.add(texts.date(), Fmt::dateTime(std::optional<QString>(Json::text(invoice, "issued_at"))));
    const QString customer = panelNameOf(invoice, "contact");
    details.add(texts.customer(), customer.isEmpty() ? texts.walkIn() : customer);
    details.add(texts.cashier(), panelNameOf(invoice, "user"));
    const json::value *paymentStatus = Json::find(invoice, "payment_status");
    // Cancellation takes precedence over the payment status: a paid invoice that was cancelled
    // reads as cancelled. A missing or null status is passed on as no value.
    details.add(texts.status(), InvoiceRules::readsCancelled(invoice)
                                    ? texts.cancelled()
                                    : InvoiceLabels::paymentStatus(l10n, paymentStatus && !paymentStatus->is_null()
                                                                             ? std::optional<QString>(Json::text(*paymentStatus))
                                                                             : std::nullopt));
    // The order is details, then lines if there are any, then totals. lineRows() depends on both
    // this order and the count.
    QList<DetailSection> sections{details};
    if (const json::array *items = Json::arrayAt(invoice, "items"); items && !items->empty()) {
        DetailSection lines(texts.items(QString::number(items->size())));
        for (const json::value &entry : *items) {
            if (!entry.is_object())
                continue;
            const json::object &item = entry.get_object();
            // The quantity is part of the row's label, as in "Tea × 2", and the value is the
            // line's total. lineRows() returns these labels.
            lines.append(Json::text(item, "name") + QStringLiteral(" × ") + Fmt::qty(panelNumber(item, "quantity")),
                         Fmt::money(panelNumber(item, "total")));
        }
        sections << lines;
    }
    DetailSection totals(texts.total());
    totals.add(texts.subtotal(), InvoiceView::amount(panelNumber(invoice, "subtotal")));
    // Stored as a positive number and shown negated, so a discount of 5 appears as -5. Discount,
    // tax and amount due get a row only when above zero, whereas subtotal, total and paid are
    // listed even at zero.
    if (panelNumber(invoice, "discount_total") > 0)
        totals.add(texts.discount(), InvoiceView::amount(-panelNumber(invoice, "discount_total")));
    if (panelNumber(invoice, "tax_total") > 0)
        totals.add(texts.tax(), InvoiceView::amount(panelNumber(invoice, "tax_total")));
    totals.add(texts.total(), InvoiceView::amount(panelNumber(invoice, "total")));
    totals.add(texts.paid(), InvoiceView::amount(panelNumber(invoice, "paid")));
    if (InvoiceRules::due(invoice) > 0)
        totals.add(texts.due(), InvoiceView::amount(InvoiceRules::due(invoice)));
    sections << totals;
    // Must be refreshed with each render, or valueOf() and lineRows() would answer from the
    // previous load.
    m_sections = sections;

    // The rules ask the callback about permission keys, which ties the optional buttons to the
    // current user as well as to the invoice.
    const InvoiceRules::Actions rules = InvoiceRules::actions(invoice, [this](const QString &key) { return can(this, key); });
    QList<QWidget *> actions;
    QPushButton *print = panelButton(texts.print(), AppIcons::print, QStringLiteral("invoice:print"), true);
    connect(print, &QPushButton::clicked, this, [this, invoice] { Uncaught::detach(PrintActions(this).printInvoice(invoice)); });
    QPushButton *a4 = panelButton(texts.a4(), InvoiceIcons::document, QStringLiteral("invoice:printA4"), false);
    connect(a4, &QPushButton::clicked, this, [this, invoice] { Uncaught::detach(PrintActions(this).printInvoice(invoice, true)); });
    QPushButton *share = panelButton(texts.share(), InvoiceIcons::share, QStringLiteral("invoice:share"), false);
    connect(share, &QPushButton::clicked, this, [this, invoice] { Uncaught::detach(PrintActions(this).shareInvoice(invoice)); });
    actions << print << a4 << share;
    if (rules.recordPayment) {
        QPushButton *pay = panelButton(texts.recordPayment(), AppIcons::payments, QStringLiteral("invoice:recordPayment"), false);
        connect(pay, &QPushButton::clicked, this, [this] { Uncaught::detach(recordPayment()); });
        actions << pay;
    }
    if (rules.makeReturn) {
        QPushButton *giveBack = panelButton(texts.makeReturn(), InvoiceIcons::assignmentReturn, QStringLiteral("invoice:makeReturn"), false);
        connect(giveBack, &QPushButton::clicked, this, [this] { Uncaught::detach(openReturn()); });
        actions << giveBack;
    }
    QPushButton *more = panelButton(texts.details(), InvoiceIcons::expand, QStringLiteral("invoice:details"), false);
    connect(more, &QPushButton::clicked, this, [this] { Uncaught::detach(openDetails()); });
    actions << more;

    // The number is isolated as left-to-right text, so that "#" and the digits keep their order
    // inside a right-to-left title.
    auto *panel = new DetailPanel({.title = InvoiceLabels::invoiceType(l10n, InvoiceRules::typeOf(invoice)) + QLatin1Char(' ')
                                            + Bidi::isolatedLtr(QLatin1Char('#') + Json::text(invoice, "number")),
                                   .onClose = m_onClose,
                                   .sections = sections,
                                   .actions = actions});
    if (m_content) {
        m_layout->removeWidget(m_content);
        // Deferred, because a button in the old panel may still be handling the click that led to
        // this reload.
        m_content->deleteLater();
    }
    m_content = panel;
    m_layout->addWidget(panel);
}

// Searches the sections in display order and returns the first row whose label matches exactly; an
// unknown label, or a panel not yet loaded, gives no value.
std::optional<QString> InvoicePanel::valueOf(const QString &label) const
{
    for (const DetailSection &section : m_sections)
        for (const DetailSection::Row &row : section.rows())
            if (row.first == label)
                return row.second;
    return std::nullopt;
}

QStringList InvoicePanel::lineRows() const
{
    QStringList rows;
    // The lines section stands second when the invoice has lines.
    if (m_sections.size() == 3)
        for (const DetailSection::Row &row : m_sections[1].rows())
            rows << row.first;
    return rows;
}

// The reload is started but not awaited, so the owner's callback may run while the panel still
// holds the old invoice.
void InvoicePanel::changed()
{
    Uncaught::detach(reload());
    // The callback is optional, and calling an empty std::function would throw.
    if (m_onChange)
        m_onChange();
}

QCoro::Task<> InvoicePanel::recordPayment()
{
    if (!m_invoice)
        co_return;
    QPointer<InvoicePanel> self(this);
    // The amount due is worked out before the form opens. Closing the form without saving gives no
    // value, and then neither the panel nor its owner is refreshed.
    const std::optional<json::object> saved =
        co_await showRecordPayment(this, InvoiceRules::due(*m_invoice), std::nullopt, QStringLiteral("in"), m_invoiceId);
    if (saved && !Layers::isClosed(self))
        changed();
}

QCoro::Task<> InvoicePanel::openReturn()
{
    QPointer<InvoicePanel> self(this);
    const std::optional<bool> saved = co_await Nav::pushFor<bool>(this, panelPath(Paths::kInvoiceReturn, m_invoiceId));
    // Only a saved return counts as a change; going back without one leaves the panel untouched.
    if (saved.value_or(false) && !Layers::isClosed(self))
        changed();
}

QCoro::Task<> InvoicePanel::openDetails()
{
    QPointer<InvoicePanel> self(this);
    co_await Nav::pushAndWait(this, panelPath(Paths::kInvoice, m_invoiceId));
    // The wait brings back no result to test, and the details page can itself take payments,
    // returns or a cancellation, so coming back is treated as a change each time.
    if (!Layers::isClosed(self))
        changed();
}
