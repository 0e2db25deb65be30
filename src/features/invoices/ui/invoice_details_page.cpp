/*
 * Loads one invoice, shows it and offers the actions its rules and the user's permissions allow.
 * reload() fetches the invoice, records either the result or the error, and hands over to
 * render(), which picks the stack page and then rebuilds the action row through renderActions().
 * Payments, returns and cancelling each wait for their own dialog, screen or request, and call
 * reload() after success, so what is shown comes from the API and not from local edits. Coroutines
 * here check that the page is still open after waiting, before they touch it again.
 */
#include "features/invoices/ui/invoice_details_page.h"

#include "core/auth/session.h"
#include "core/errors/uncaught.h"
#include "core/l10n/bidi.h"
#include "core/routing/paths.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/error_state.h"
#include "core/widgets/layers.h"
#include "core/widgets/lists/pull_to_refresh.h"
#include "core/widgets/navigation.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/print/print_actions.h"
#include "core/widgets/script_name.h"
#include "core/widgets/skeleton_rows.h"
#include "features/finance/ui/record_payment_sheet.h"
#include "features/invoices/data/invoice_rules.h"
#include "features/invoices/texts.h"
#include "features/invoices/ui/invoice_icons.h"
#include "features/invoices/ui/invoice_view.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *detailsIconButton(char16_t glyph, const QString &tip, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    ScriptName::set(button, name);
    button->setToolTip(tip);
    button->setIcon(AppIcons::icon(glyph, AppColors::slate));
    AppButtons::icon(button);
    return button;
}

QString detailsReturnPath(qint64 id)
{
    return Paths::fill(Paths::kInvoiceReturn, {{QStringLiteral("id"), QString::number(id)}});
}

} // namespace

InvoiceDetailsPage::InvoiceDetailsPage(qint64 invoiceId, ApiClient &api, QWidget *parent)
    : QWidget(parent), m_api(api), m_invoiceId(invoiceId)
{
    setObjectName(QStringLiteral("invoiceDetailsPage"));
    // The loading view is added first, which makes it the current page until render() switches to
    // the invoice or an error.
    m_stack = new QStackedWidget;
    m_stack->addWidget(new LoadingView(6));
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->viewport()->setAutoFillBackground(false);
    new PullToRefresh(m_scroll, [this] { Uncaught::detach(reload()); });
    m_stack->addWidget(m_scroll);

    m_actions = new QWidget;
    m_actionsRow = new QHBoxLayout(m_actions);
    m_actionsRow->setContentsMargins(0, 0, 0, 0);
    m_actionsRow->setSpacing(4);
    m_menu = new QMenu(this);

    PageScaffold::Params frame;
    frame.title = InvoicesTexts(l10nOf(this)).invoice();
    frame.icon = AppIcons::receipt;
    frame.body = m_stack;
    frame.actions = {m_actions};
    frame.maxWidth = kMaxWidth;
    // The scrolling view spans the page, so its bar stands at the page's edge; the invoice
    // keeps its column within the width inside it.
    frame.bodySpans = true;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new PageScaffold(std::move(frame), this);
    layout->addWidget(m_frame);
    // The row stays hidden until renderActions() has an invoice to act on, so a failed first load
    // shows no buttons.
    m_actions->hide();

    // Comes last because a QCoro task starts running at once, and reload() ends in render(), which
    // uses the frame, stack and action row built above.
    Uncaught::detach(reload());
}

// Used for the first load, pull to refresh, the error view's retry and after each successful
// change. Both outcomes end in render(), so a caller that awaits it finds the widgets already
// updated.
QCoro::Task<> InvoiceDetailsPage::reload()
{
    QPointer<InvoiceDetailsPage> self(this);
    // Copies taken before the wait keep the request independent of the page, which may be
    // destroyed while it runs.
    InvoicesApi api = m_api;
    const qint64 id = m_invoiceId;
    try {
        json::object loaded = co_await api.show(id);
        if (Layers::isClosed(self))
            co_return;
        m_invoice = std::move(loaded);
        // Clearing the old error matters, since render() prefers an error over a loaded invoice.
        m_error = nullptr;
    } catch (...) {
        if (Layers::isClosed(self))
            co_return;
        // A failure keeps what was loaded before: the actions stay for it.
        m_error = std::current_exception();
    }
    render();
}

void InvoiceDetailsPage::render()
{
    const InvoicesTexts texts(l10nOf(this));
    if (m_invoice)
        m_frame->topBar()->setTitle(texts.invoice() + QLatin1Char(' ')
                                    + Bidi::isolatedLtr(QLatin1Char('#') + Json::text(*m_invoice, "number")));
    // The previous error view is dropped on each pass, so repeated failures do not pile up pages
    // in the stack. Deletion is deferred because the retry that led here may have come from that
    // very view.
    if (m_errorView) {
        m_stack->removeWidget(m_errorView);
        m_errorView->deleteLater();
        m_errorView = nullptr;
    }
    // An error covers the invoice even when an older copy is still held; that copy keeps feeding
    // the title and the actions.
    if (m_error) {
        m_errorView = new ErrorState(m_error, [this] { Uncaught::detach(reload()); });
        m_stack->addWidget(m_errorView);
        m_stack->setCurrentWidget(m_errorView);
    } else if (m_invoice) {
        // setWidget() would delete the old view immediately. Taking it out first allows a deferred
        // delete, in case one of its own events is still being handled.
        if (QWidget *old = m_scroll->takeWidget())
            old->deleteLater();
        m_scroll->setWidget(PageScaffold::column(new InvoiceView(*m_invoice, sessionOf(this), this), kMaxWidth));
        m_stack->setCurrentWidget(m_scroll);
    }
    renderActions();
}

// Builds the whole row anew, because which buttons exist depends on the loaded invoice and on
// permissions. Without an invoice it leaves the row as it is.
void InvoiceDetailsPage::renderActions()
{
    if (!m_invoice)
        return;
    const InvoicesTexts texts(l10nOf(this));
    // takeAt() hands over the layout item but not its widget, so each is released on its own. The
    // widgets go later, as a click on one of them may still be on the call stack.
    while (QLayoutItem *item = m_actionsRow->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // returnButton() must not hand out the button just scheduled for deletion; it stays null
    // unless the rules allow a return.
    m_return = nullptr;
    // The print and share handlers capture this copy, so they work on the invoice the row was
    // built for even if a reload replaces m_invoice.
    const json::object invoice = *m_invoice;
    const InvoiceRules::Actions rules = InvoiceRules::actions(invoice, [this](const QString &key) { return can(this, key); });

    QToolButton *print = detailsIconButton(AppIcons::print, texts.print(), QStringLiteral("invoice:print"), m_actions);
    connect(print, &QToolButton::clicked, this, [this, invoice] { Uncaught::detach(PrintActions(this).printInvoice(invoice)); });
    QToolButton *a4 = detailsIconButton(InvoiceIcons::document, texts.a4(), QStringLiteral("invoice:printA4"), m_actions);
    connect(a4, &QToolButton::clicked, this, [this, invoice] { Uncaught::detach(PrintActions(this).printInvoice(invoice, true)); });
    QToolButton *share = detailsIconButton(InvoiceIcons::share, texts.share(), QStringLiteral("invoice:share"), m_actions);
    connect(share, &QToolButton::clicked, this, [this, invoice] { Uncaught::detach(PrintActions(this).shareInvoice(invoice)); });
    m_actionsRow->addWidget(print);
    m_actionsRow->addWidget(a4);
    m_actionsRow->addWidget(share);
    if (rules.makeReturn) {
        m_return = new QPushButton(AppIcons::icon(InvoiceIcons::assignmentReturn, AppColors::brand), texts.makeReturn(), m_actions);
        ScriptName::set(m_return, QStringLiteral("invoice:makeReturn"));
        AppButtons::ghost(m_return);
        connect(m_return, &QPushButton::clicked, this, [this] { Uncaught::detach(openReturn()); });
        m_actionsRow->addWidget(m_return);
    }
    // The menu belongs to the page and outlives each More button, so its old entries have to be
    // cleared or they would double on every reload.
    m_menu->clear();
    if (rules.recordPayment)
        m_menu->addAction(texts.recordPayment(), this, [this] { Uncaught::detach(recordPayment()); });
    if (rules.makeReturn)
        m_menu->addAction(texts.makeReturn(), this, [this] { Uncaught::detach(openReturn()); });
    if (rules.cancel)
        m_menu->addAction(texts.cancelInvoice(), this, [this] { Uncaught::detach(cancelInvoice()); });
    m_more = detailsIconButton(InvoiceIcons::moreVert, texts.more(), QStringLiteral("invoice:more"), m_actions);
    m_more->setMenu(m_menu);
    m_more->setPopupMode(QToolButton::InstantPopup);
    // Hides the arrow Qt draws on a tool button that has a menu, leaving just the glyph.
    m_more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    m_actionsRow->addWidget(m_more);
    m_actions->show();
}

QCoro::Task<> InvoiceDetailsPage::recordPayment()
{
    if (!m_invoice)
        co_return;
    QPointer<InvoiceDetailsPage> self(this);
    // Read before the wait, as a reload in the meantime could replace m_invoice.
    const double due = InvoiceRules::due(*m_invoice);
    const std::optional<json::object> saved =
        co_await showRecordPayment(this, due, std::nullopt, QStringLiteral("in"), m_invoiceId);
    if (saved && !Layers::isClosed(self))
        co_await reload();
}

QCoro::Task<> InvoiceDetailsPage::openReturn()
{
    QPointer<InvoiceDetailsPage> self(this);
    const std::optional<bool> saved = co_await Nav::pushFor<bool>(this, detailsReturnPath(m_invoiceId));
    // Leaving the return screen without saving gives no value or false, and nothing is fetched
    // again.
    if (saved.value_or(false) && !Layers::isClosed(self))
        co_await reload();
}

QCoro::Task<> InvoiceDetailsPage::cancelInvoice()
{
    QPointer<InvoiceDetailsPage> self(this);
    const InvoicesTexts texts(l10nOf(this));
    PromptOptions options;
    options.label = texts.reason();
    options.required = true;
    // No value means the prompt was dismissed, which ends the action without a request.
    const std::optional<QString> reason = co_await promptDialog(this, texts.cancelInvoice(), std::move(options));
    // A blank answer never gets past the prompt's "Required"; this guards the call itself.
    if (!reason || reason->trimmed().isEmpty() || Layers::isClosed(self))
        co_return;
    InvoicesApi api = m_api;
    try {
        co_await api.cancel(m_invoiceId, reason->trimmed());
    } catch (...) {
        // A refused or failed cancel is reported over the page, and the loaded invoice stays as it
        // was. With the page gone, the error is dropped.
        if (!Layers::isClosed(self))
            showError(this, std::current_exception());
        co_return;
    }
    if (!Layers::isClosed(self))
        co_await reload();
}
