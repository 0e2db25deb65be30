/*
 * Turns a typed, scanned or preset code into an invoice id and opens the matching screen. The ways
 * in meet at startSearch(), which clicks the search button, and the button runs search() with
 * whatever the type choice and number field hold at that moment. handleCode() therefore fills both
 * before it starts the search. After the lookup, return mode keeps this page below the return
 * screen and waits for its result, while normal mode replaces the page with the details.
 */
#include "features/invoices/ui/find_invoice_page.h"

#include "core/errors/uncaught.h"
#include "core/routing/paths.h"
#include "core/theme/app_icons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/hardware_scanner_listener.h"
#include "core/widgets/layers.h"
#include "core/widgets/navigation.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/script_name.h"
#include "core/widgets/segmented_choice.h"
#include "features/invoices/data/receipt_code.h"
#include "features/invoices/texts.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// Kept out of the coroutine below: this compiler cannot hold a braced list across a suspension.
QString finderPathFor(const char *pattern, const QString &id)
{
    return Paths::fill(pattern, {{QStringLiteral("id"), id}});
}

} // namespace

FindInvoicePage::FindInvoicePage(std::optional<QString> code, bool returnMode, ApiClient &api, QWidget *parent)
    : QWidget(parent), m_api(api), m_code(std::move(code)), m_returnMode(returnMode)
{
    setObjectName(QStringLiteral("findInvoicePage"));
    const InvoicesTexts texts(l10nOf(this));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(16);
    m_choice = new SegmentedChoice({{QStringLiteral("sale"), texts.sales()}, {QStringLiteral("purchase"), texts.purchases()}},
                                   m_type, body);
    // Keeps m_type in step with the control, since search() reads m_type and not the control.
    connect(m_choice, &SegmentedChoice::chosen, this, [this](const QString &value) { m_type = value; });
    column->addWidget(m_choice);
    m_number = new AppField({.label = texts.numberOrScan(),
                             .icon = AppIcons::receipt,
                             .autofocus = true,
                             .onSubmitted = [this](const QString &) { startSearch(); }},
                            body);
    ScriptName::set(m_number, QStringLiteral("invoice:number"));
    column->addWidget(m_number);
    m_search = new AsyncButton({.label = texts.search(), .onPressed = [this] { return search(); }, .icon = AppIcons::search},
                               body);
    ScriptName::set(m_search, QStringLiteral("invoice:search"));
    column->addWidget(m_search);
    column->addStretch(1);

    PageScaffold::Params frame;
    frame.title = returnMode ? texts.makeReturn() : texts.findInvoice();
    frame.icon = AppIcons::search;
    frame.body = body;
    frame.maxWidth = kMaxWidth;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PageScaffold(std::move(frame), this));

    new HardwareScannerListener(this, [this](const QString &scanned) { handleCode(scanned); });
}

void FindInvoicePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_code)
        return;
    // Once, after the first frame: the screen is on show before the search starts.
    const QString code = *std::exchange(m_code, std::nullopt);
    // With the page as context object, the call is dropped if the page is destroyed before the
    // timer fires.
    QTimer::singleShot(0, this, [this, code] { handleCode(code); });
}

// The current type goes in as the fallback, so a plain number keeps the user's choice while a full
// receipt code switches it.
void FindInvoicePage::handleCode(const QString &code)
{
    const ReceiptLookup lookup = receiptLookup(code, m_type);
    m_type = lookup.type;
    m_choice->setValue(m_type);
    m_number->setText(lookup.number);
    startSearch();
}

void FindInvoicePage::startSearch()
{
    // Enter or a scan during a running search starts no second one.
    if (m_search->isBusy())
        return;
    // Through the button, so a running search shows its spinner and a failure its toast.
    QMetaObject::invokeMethod(m_search, "click", Qt::DirectConnection);
}

QCoro::Task<> FindInvoicePage::search()
{
    const QString number = m_number->text().trimmed();
    // A blank field ends the search quietly, with no request sent.
    if (number.isEmpty())
        co_return;
    // The page can be closed while the request is out. The guarded pointer and the local copy of
    // the API live in the coroutine frame, so neither needs the page to still exist when the
    // answer comes.
    QPointer<FindInvoicePage> self(this);
    InvoicesApi api = m_api;
    const json::object found = co_await api.find(m_type, number);
    // Members may be touched again only after this check.
    if (Layers::isClosed(self))
        co_return;
    const QString id = QString::number(Json::integer(found, "id"));
    if (!m_returnMode) {
        // The details take the finder's place, so going back returns to whatever opened it.
        Navigator *navigator = Nav::navigatorOf(this);
        if (!navigator)
            co_return;
        // The navigator was fetched before the pop, because this page may no longer be usable to
        // look it up afterwards. A finder that cannot be popped stays below the details.
        if (navigator->canPop())
            navigator->pop();
        navigator->push(finderPathFor(Paths::kInvoice, id));
        co_return;
    }
    const std::optional<bool> saved =
        co_await Nav::pushFor<bool>(this, finderPathFor(Paths::kInvoiceReturn, id));
    // A return that was left without saving gives no value or false, and the finder stays open for
    // another search.
    if (saved.value_or(false) && !Layers::isClosed(self))
        Nav::close(this, true);
}
