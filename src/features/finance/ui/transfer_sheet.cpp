/*
 * Moves money between two cash boxes with a live preview of both balances. showTransferSheet()
 * opens the sheet on the session's boxes and starts refreshBoxes(), which swaps in the service's
 * list when it arrives. m_boxes, m_source and m_destination are the shared state: a change to them
 * or to the amount goes through rebuild(), which refills the dropdowns, helper text, preview and
 * save handler. The amount validator and the preview both take their numbers from figures().
 * save() validates, posts through UnsureWrite and closes the route.
 */
#include "features/finance/ui/transfer_sheet.h"

#include "core/auth/session.h"
#include "core/errors/uncaught.h"
#include "core/l10n/bidi.h"
#include "core/network/api_client.h"
#include "core/services/app_services.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "core/utils/number_input.h"
#include "core/utils/validators.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/app_field.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/script_name.h"
#include "core/widgets/texts.h"
#include "core/widgets/write_doubts.h"
#include "features/finance/data/money_checks.h"
#include "features/finance/texts.h"
#include "features/finance/ui/account_form.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Stands between name and balance in the dropdown entries, as in "Till  •  " followed by the
// formatted balance.
const QString kBoxSeparator = QStringLiteral("  \u2022  ");

// "Box: before → after", the arrow pointing the way the sheet's lines read.
QString previewLine(const QString &label, double before, double after, const QColor &afterColor, Qt::LayoutDirection direction)
{
    // The line is shown as rich text, so the label is escaped; otherwise a "<" in it would be read
    // as markup. The multi-argument arg() fills the places in one pass, so a "%2" inside the label
    // is left as text.
    return QStringLiteral("%1: %2 %3 <b style=\"color:%4\">%5</b>")
        .arg(label.toHtmlEscaped(), Fmt::money(before), Bidi::spanArrow(direction), AppColors::css(afterColor), Fmt::money(after));
}

// An empty result means the pick is fine, which is the form the dropdown validators return.
std::optional<QString> boxError(const FinanceTexts &texts, TransferCheck::Box check)
{
    switch (check) {
    case TransferCheck::Box::required: return texts.required();
    case TransferCheck::Box::same: return texts.pickTwoBoxes();
    case TransferCheck::Box::ok: break;
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<> showTransferSheet(QWidget *context)
{
    AppScope *scope = scopeOf(context);
    if (!scope)
        co_return;
    ApiClient &client = *scope->services()->api;
    const QList<json::object> boxes = sessionOf(context).cashAccounts();
    QCoro::Task<std::optional<bool>> sheet = showAdaptiveSheet<bool>(
        context,
        [&client, boxes, context](OverlayRoute &route) -> QWidget * {
            auto *sheet = new TransferSheet(client, boxes, &route, context);
            // Detached so that the sheet opens at once on the session's balances instead of
            // waiting for the network. The sheet must exist first, since the refresh writes into
            // it.
            Uncaught::detach(sheet->refreshBoxes());
            return sheet;
        },
        kMoneySheetWidth);
    // The result is dropped: a saved transfer and a dismissed sheet end the same way for the
    // caller.
    co_await std::move(sheet);
}

TransferSheet::TransferSheet(ApiClient &client, QList<json::object> boxes, OverlayRoute *route, const QWidget *language)
    : m_client(client), m_boxes(std::move(boxes)), m_route(route), m_locale(language->locale())
{
    setObjectName(QStringLiteral("transferSheet"));
    const FinanceTexts texts(l10nOf(language));
    // Presets the first box as source and the second as destination. With a single box the
    // destination stays empty, and with none both do, so the user has to pick before a preview can
    // show.
    if (!m_boxes.isEmpty())
        m_source = Session::idOf(Json::find(m_boxes[0], AccountKeys::kId));
    if (m_boxes.size() >= 2)
        m_destination = Session::idOf(Json::find(m_boxes[1], AccountKeys::kId));

    QVBoxLayout *column = moneySheetColumn(this, new QLabel(texts.transferBetweenBoxes()));

    // Both dropdowns are created without entries; rebuild() at the end of the constructor fills
    // them. Each one writes its pick to the member before rebuilding, because rebuild() sets the
    // dropdown back from that member. Each validator compares its own value with the other side's
    // current pick.
    m_from = new AppDropdown({.label = texts.fromLabel(),
                              .onChanged = [this](const AppDropdown::Value &value) { m_source = value; rebuild(); },
                              .validator = [this, texts](const AppDropdown::Value &value) {
                                  return boxError(texts, TransferCheck::box(value, m_destination));
                              }});
    m_from->setObjectName(QStringLiteral("from"));
    column->addWidget(m_from);
    m_to = new AppDropdown({.label = texts.toLabel(),
                            .onChanged = [this](const AppDropdown::Value &value) { m_destination = value; rebuild(); },
                            .validator = [this, texts](const AppDropdown::Value &value) {
                                return boxError(texts, TransferCheck::box(value, m_source));
                            }});
    m_to->setObjectName(QStringLiteral("to"));
    column->addWidget(m_to);

    m_amount = new AppField({.label = texts.amount(),
                             .validator =
                                 [this, texts](const QString &text) -> std::optional<QString> {
                                     // Read at validation time, so the limit follows the source
                                     // picked now and any refreshed balances, not those the sheet
                                     // opened with.
                                     const double balance = figures().sourceBalance;
                                     switch (TransferCheck::amount(text, balance)) {
                                     case TransferCheck::Amount::invalid:
                                         // The shared number validator's words, for zero and
                                         // below as well as for what does not read as a number.
                                         return Validators(AppLocalizations::forLocale(m_locale)).number(QStringLiteral("-"));
                                     case TransferCheck::Amount::over:
                                         return texts.moreThanBox(Fmt::money(balance));
                                     case TransferCheck::Amount::ok: break;
                                     }
                                     return std::nullopt;
                                 },
                             .onChanged = [this](const QString &) { rebuild(); },
                             .number = true,
                             .autofocus = true,
                             .onSubmitted = [this](const QString &) { m_save->click(); }});
    m_amount->setObjectName(QStringLiteral("amount"));
    column->addWidget(m_amount);

    m_preview = new QFrame;
    m_preview->setObjectName(QStringLiteral("preview"));
    auto *lines = new QVBoxLayout(m_preview);
    lines->setContentsMargins(12, 10, 12, 10);
    lines->setSpacing(4);
    m_fromLine = new QLabel;
    m_fromLine->setObjectName(QStringLiteral("fromLine"));
    m_toLine = new QLabel;
    m_toLine->setObjectName(QStringLiteral("toLine"));
    for (QLabel *line : {m_fromLine, m_toLine}) {
        line->setFont(AppText::font(13));
        line->setTextFormat(Qt::RichText);
        lines->addWidget(line);
    }
    column->addWidget(m_preview);

    m_notes = new AppField({.label = texts.notes()});
    m_notes->setObjectName(QStringLiteral("notes"));
    column->addWidget(m_notes);
    m_save = new AsyncButton({.label = texts.save(), .onPressed = [this] { return save(); }});
    ScriptName::set(m_save, QStringLiteral("save"));
    column->addWidget(m_save);
    // Must come last: rebuild() uses the dropdowns, amount field, preview and save button without
    // checking that they exist.
    rebuild();
}

// Computed afresh from the current boxes, picks and typed text, with nothing cached. While
// m_amount is null, the amount counts as empty text.
TransferPreview TransferSheet::figures() const
{
    return TransferPreview::of(m_boxes, m_source, m_destination, m_amount ? m_amount->text() : QString());
}

// Brings the widgets in line with the state after a pick, a keystroke or a refresh. The picks are
// set again after setItems() so that the new entries and the stored ids agree.
void TransferSheet::rebuild()
{
    const FinanceTexts texts(AppLocalizations::forLocale(m_locale));
    QList<AppDropdown::Item> items;
    for (const json::object &box : m_boxes)
        items.append({Json::text(box, AccountKeys::kName) + kBoxSeparator + Fmt::money(Accounts::balanceOf(box)),
                      Session::idOf(Json::find(box, AccountKeys::kId))});
    m_from->setItems(items);
    m_from->setValue(m_source);
    m_to->setItems(items);
    m_to->setValue(m_destination);

    const TransferPreview figures = this->figures();
    m_amount->setHelper(texts.atMost(Fmt::money(figures.sourceBalance)));
    // A preview needs an amount above zero and both boxes. With 100 in the source, 20 in the
    // destination and 30 typed, the lines read 100 to 70 and 20 to 50.
    const bool showPreview = figures.amount > 0 && m_source && m_destination;
    m_preview->setVisible(showPreview);
    // QLabel is itself a QFrame, so the #preview part of the selector is needed to keep the border
    // off the two lines inside.
    m_preview->setStyleSheet(QStringLiteral("QFrame#preview { border: 1px solid %1; border-radius: 10px; }")
                                 .arg(AppColors::css(figures.over ? AppColors::Tone::red : AppColors::border)));
    // The difference is not clamped: when 130 is typed against a balance of 100 and figures.over
    // is set, the line shows -30 in red.
    m_fromLine->setText(previewLine(texts.fromBox(), figures.sourceBalance, figures.sourceBalance - figures.amount,
                                    figures.over ? AppColors::Tone::red : AppColors::Tone::green, m_locale.textDirection()));
    m_toLine->setText(previewLine(texts.toBox(), figures.destinationBalance,
                                  figures.destinationBalance + figures.amount, AppColors::Tone::green, m_locale.textDirection()));
    // While the amount is over the balance the button has no handler, so neither a click nor Enter
    // in the amount field starts save(). The next rebuild() with a fitting amount puts it back.
    if (figures.over)
        m_save->setOnPressed({});
    else
        m_save->setOnPressed([this] { return save(); });
}

// Replaces the session's boxes with the service's cash accounts. The picked ids are left alone, so
// a user who has already chosen keeps the choice and sees new balances.
QCoro::Task<> TransferSheet::refreshBoxes()
{
    // The user may close the sheet before the reply comes; the check after the wait then ends the
    // refresh without touching it.
    QPointer<TransferSheet> self(this);
    json::object query;
    query[AccountKeys::kCashOnly] = true;
    // Stays empty when the request throws, which the check below treats as nothing to update.
    std::optional<json::object> reply;
    try {
        QCoro::Task<json::object> loading = m_client.get(QString::fromLatin1(FinancePaths::kAccounts), std::move(query));
        reply = co_await std::move(loading);
    } catch (...) {
        // The session's boxes serve when the fresh list cannot be had.
    }
    if (!self || !reply)
        co_return;
    self->m_boxes = Accounts::fromReply(*reply);
    self->rebuild();
}

QCoro::Task<> TransferSheet::save()
{
    // The three results are taken before they are combined, so one failed field does not stop the
    // others from showing their own errors.
    const bool fromOk = m_from->validate();
    const bool toOk = m_to->validate();
    const bool amountOk = m_amount->validate();
    if (!fromOk || !toOk || !amountOk)
        co_return;
    QPointer<TransferSheet> self(this);
    const double amount = NumberInput::parse(m_amount->text()).value_or(0);
    // Dereferencing both picks relies on the validators above having refused an empty one. The
    // names, ids and amount are gathered before the wait, so a refresh arriving meanwhile cannot
    // alter the transfer being sent.
    const json::object body = transferBody(*m_source, *m_destination, amount, m_notes->text());
    // Names the transfer should the user be asked whether to send it again: the source first in
    // the window's reading order and the arrow pointing on to the destination, whatever script
    // the boxes are named in (two Arabic names around a bare arrow read backwards in English).
    const QString what = Bidi::span(boxName(*m_source), boxName(*m_destination), m_locale.textDirection())
                         + QStringLiteral(": ") + Fmt::money(amount);
    ApiClient *client = &m_client;
    // The check passed here looks at the transfer through the body it was sent with, and the
    // sending lambda holds its own copy of that body. Neither refers to the sheet.
    const UnsureWrite unsure = WriteDoubts::pressedOn(
        this, QString::fromLatin1(MoneyChecks::kTransferKind), MoneyChecks::transferTarget(body),
        [client](const UnsureWrite::Subject &transfer) { return MoneyChecks::transfer(*client, transfer.body); });
    QCoro::Task<UnsureWrite::Result> saving = unsure.sendOnce(
        [client, body] { return client->post(QString::fromLatin1(FinancePaths::kTransfer), json::value(body)); },
        {.body = body, .what = what, .amount = amount}, askSendAgain(this));
    const UnsureWrite::Result result = co_await std::move(saving);
    // Kept back or abandoned leaves the sheet open with its entries. A destroyed sheet or closed
    // route ends here as well, without a message, even if the transfer went through.
    if (!self || !self->m_route->isOpen() || result.outcome == UnsureWrite::Outcome::keptBack
        || result.outcome == UnsureWrite::Outcome::abandoned)
        co_return;
    const AppLocalizations &l10n = AppLocalizations::forLocale(self->m_locale);
    // Both remaining outcomes close the sheet with true; the wording alone tells the user whether
    // this press saved the transfer or it had been saved before.
    toast(self->m_route, result.outcome == UnsureWrite::Outcome::alreadySaved ? WidgetsTexts(l10n).unsureAlreadySaved()
                                                                              : FinanceTexts(l10n).saved());
    self->m_route->pop(true);
}

// Searches the current m_boxes, which a refresh may have replaced, and gives an empty string for
// an id that is no longer listed.
QString TransferSheet::boxName(qint64 id) const
{
    for (const json::object &box : m_boxes)
        if (Session::idOf(Json::find(box, AccountKeys::kId)) == id)
            return Json::text(box, AccountKeys::kName);
    return QString();
}
