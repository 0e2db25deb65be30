/*
 * Turns one invoice's JSON into a column of cards, all inside the InvoiceView constructor. Small
 * helpers read the object with room for missing or null fields, others build labels, cards and
 * label-value rows, and the constructor decides what appears and in which order. The returns list
 * is read once and drives both the extra rows in the totals and the last card. The constructor
 * keeps neither the invoice nor the session, so an invoice that has changed needs a new view.
 */
#include "features/invoices/ui/invoice_view.h"

#include "core/auth/session.h"
#include "core/l10n/invoice_labels.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "core/widgets/context.h"
#include "core/widgets/status_chip.h"
#include "core/widgets/surface_card.h"
#include "features/invoices/data/invoice_rules.h"
#include "features/invoices/texts.h"
#include "features/invoices/ui/invoice_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr QColor kViewTotalTeal = AppColors::rgb(0x13928C);

double viewNumber(const json::object &object, std::string_view key)
{
    return Fmt::toDouble(Json::find(object, key));
}

// A missing key and a JSON null both come back as a null QString, so callers need only one
// isEmpty() test.
QString viewText(const json::object &object, std::string_view key)
{
    const json::value *value = Json::find(object, key);
    return value && !value->is_null() ? Json::text(*value) : QString();
}

// The `name` of a nested map (contact, user, account); empty when there is none.
QString viewNameOf(const json::object &object, std::string_view key)
{
    const json::object *inner = Json::objectAt(object, key);
    return inner ? viewText(*inner, "name") : QString();
}

// Copies the object entries out of an array. Entries of another kind are dropped, and a missing
// array gives an empty list. The count in the lines card's title is the size of this result, so it
// matches the rows drawn under it.
QList<json::object> viewList(const json::object &object, std::string_view key)
{
    QList<json::object> out;
    if (const json::array *rows = Json::arrayAt(object, key))
        for (const json::value &row : *rows)
            if (row.is_object())
                out << row.get_object();
    return out;
}

QLabel *viewLabel(const QString &text, int px, int weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(AppText::font(px, weight));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(color)));
    return label;
}

// A card together with the layout inside it: rows go into the layout, while the card is the parent
// of the widgets in them. The widget tree owns both.
struct ViewCard
{
    SurfaceCard *card;
    QVBoxLayout *rows;
};

// The card starts without a parent and gets one from addWidget, because the column already belongs
// to the view. An empty title adds no heading, as in the header and totals cards.
ViewCard viewCard(QVBoxLayout *column, const QString &title)
{
    auto *card = new SurfaceCard;
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(16, 14, 16, 14);
    rows->setSpacing(8);
    if (!title.isEmpty())
        rows->addWidget(viewLabel(title, 15, 700, AppColors::text, card));
    column->addWidget(card);
    return {card, rows};
}

// A label at the start in slate, its value at the end; the emphasised ones larger and bold.
QLabel *viewRow(const ViewCard &card, const QString &label, const QString &value, bool emphasised = false,
                const QColor &color = AppColors::text)
{
    auto *row = new QHBoxLayout;
    row->addWidget(viewLabel(label, 14, 500, AppColors::slate, card.card), 1);
    QLabel *shown = viewLabel(value, emphasised ? 18 : 15, emphasised ? 700 : 600, color, card.card);
    // Makes a value findable by its label: a row labelled "Paid" is named "value:Paid". The label
    // is a localised text, so the name changes with the language.
    shown->setObjectName(QStringLiteral("value:") + label);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(shown, 0, Qt::AlignVCenter);
    card.rows->addLayout(row);
    return shown;
}

} // namespace

QString InvoiceView::amount(double value)
{
    const QString digits = Fmt::money(std::abs(value));
    // A negative number whose digits format the same as zero gets no minus. Otherwise U+200E, the
    // left-to-right mark, goes first: -250 becomes the mark, the minus, then the digits of 250.
    // Since -0.0 is not below zero, callers can negate a zero without a sign appearing.
    if (value < 0 && digits != Fmt::money(0.0))
        return QStringLiteral("\u200E-") + digits;
    return digits;
}

// Cards stand in the order of the viewCard calls, as each call appends to the column; moving a
// section's code moves it on screen.
InvoiceView::InvoiceView(const json::object &invoice, const Session &session, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("invoiceView"));
    const AppLocalizations &l10n = l10nOf(parent ? parent : this);
    const InvoicesTexts texts(l10n);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);

    // Header.
    const ViewCard header = viewCard(column, {});
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addWidget(new StatusChip(InvoiceLabels::invoiceType(l10n, InvoiceRules::typeOf(invoice)), AppColors::Tone::slate, header.card));
    const std::optional<QString> paymentStatus =
        Json::find(invoice, "payment_status") ? std::optional<QString>(viewText(invoice, "payment_status")) : std::nullopt;
    // Cancellation is tested first, so a cancelled invoice shows the red chip whatever its
    // payment_status says.
    auto *status = InvoiceRules::readsCancelled(invoice)
                       ? new StatusChip(texts.cancelled(), AppColors::Tone::red, header.card)
                       : new StatusChip(InvoiceLabels::paymentStatus(l10n, paymentStatus), paymentStatusColor(paymentStatus),
                                        header.card);
    status->setObjectName(QStringLiteral("statusChip"));
    chips->addWidget(status);
    chips->addStretch(1);
    chips->addWidget(viewLabel(Fmt::dateTime(std::optional<QString>(viewText(invoice, "issued_at"))), 13, 500, AppColors::muted, header.card));
    header.rows->addLayout(chips);
    const QString customer = viewNameOf(invoice, "contact");
    viewRow(header, texts.customer(), customer.isEmpty() ? texts.walkIn() : customer);
    const QString cashier = viewNameOf(invoice, "user");
    viewRow(header, texts.cashier(), cashier.isEmpty() ? QStringLiteral("-") : cashier);
    // The supplier reference and the notes get a row only when the key exists and is not null,
    // unlike customer and cashier, which fall back to a placeholder.
    if (const json::value *ref = Json::find(invoice, "supplier_ref"); ref && !ref->is_null())
        viewRow(header, texts.supplierRef(), Json::text(*ref));
    if (const json::value *notes = Json::find(invoice, "notes"); notes && !notes->is_null())
        viewRow(header, texts.notes(), Json::text(*notes));

    // Lines.
    const QList<json::object> items = viewList(invoice, "items");
    const ViewCard lines = viewCard(column, texts.items(QString::number(items.size())));
    for (const json::object &item : items) {
        auto *row = new QHBoxLayout;
        auto *words = new QVBoxLayout;
        words->setSpacing(2);
        QLabel *name = viewLabel(viewText(item, "name"), 14, 700, AppColors::text, lines.card);
        name->setWordWrap(true);
        words->addWidget(name);
        // The detail line is collected in parts and joined at the end, so an absent part leaves no
        // stray bullet. An item with one piece returned and serials A1 and A2 has three parts:
        // quantity × price, the returned count, and "SN: A1, A2".
        QStringList parts{Fmt::qty(viewNumber(item, "quantity")) + QStringLiteral(" × ") + Fmt::money(viewNumber(item, "unit_price"))};
        if (viewNumber(item, "returned_quantity") > 0)
            parts << texts.returns() + QStringLiteral(": ") + Fmt::qty(viewNumber(item, "returned_quantity"));
        QStringList serials;
        if (const json::array *list = Json::arrayAt(item, "serials"))
            for (const json::value &serial : *list)
                serials << Json::text(serial);
        if (!serials.isEmpty())
            parts << QStringLiteral("SN: ") + serials.join(QStringLiteral(", "));
        QLabel *detail = viewLabel(parts.join(QStringLiteral("  •  ")), 13, 500, AppColors::muted, lines.card);
        detail->setObjectName(QStringLiteral("lineDetail"));
        detail->setWordWrap(true);
        words->addWidget(detail);
        row->addLayout(words, 1);
        row->addWidget(viewLabel(Fmt::money(viewNumber(item, "total")), 15, 700, AppColors::text, lines.card), 0, Qt::AlignVCenter);
        lines.rows->addLayout(row);
    }

    // Totals.
    const ViewCard totals = viewCard(column, {});
    viewRow(totals, texts.subtotal(), amount(viewNumber(invoice, "subtotal")));
    // The discount arrives as a positive number and is negated for display, so 30 reads as -30. At
    // zero the row is left out, and the same goes for tax.
    if (viewNumber(invoice, "discount_total") > 0)
        viewRow(totals, texts.discount(), amount(-viewNumber(invoice, "discount_total")), false, AppColors::red);
    if (viewNumber(invoice, "tax_total") > 0)
        viewRow(totals, texts.tax(), amount(viewNumber(invoice, "tax_total")));
    viewRow(totals, texts.total(), amount(viewNumber(invoice, "total")) + QLatin1Char(' ') + texts.egp(), true, kViewTotalTeal);
    const QList<json::object> returns = viewList(invoice, "returns");
    if (!returns.isEmpty()) {
        // Both rows depend on the returns list having entries, not on returned_total. With a total
        // of 500 and a returned_total of 120 they read -120 and 380, while the total row above
        // still shows 500.
        viewRow(totals, texts.returns(), amount(-viewNumber(invoice, "returned_total")), false, AppColors::Tone::amber);
        viewRow(totals, texts.netAfterReturns(), amount(viewNumber(invoice, "total") - viewNumber(invoice, "returned_total")), true);
    }
    viewRow(totals, texts.paid(), amount(viewNumber(invoice, "paid")));
    // The sign picks the row: 80 reads as 80 due, -80 as a credit of 80 without its minus, and
    // exactly 0 adds neither row.
    const double balance = InvoiceRules::balance(invoice);
    if (balance > 0)
        viewRow(totals, texts.due(), amount(balance), true, AppColors::red);
    else if (balance < 0)
        viewRow(totals, texts.creditBalance(), amount(-balance), true, AppColors::Tone::blue);

    // Payments.
    const QList<json::object> payments = viewList(invoice, "payments");
    if (!payments.isEmpty()) {
        const ViewCard card = viewCard(column, texts.payments());
        for (const json::object &payment : payments) {
            auto *row = new QHBoxLayout;
            auto *icon = new QLabel(card.card);
            icon->setPixmap(AppIcons::pixmap(AppIcons::payments, 20, AppColors::Tone::green, devicePixelRatioF()));
            row->addWidget(icon, 0, Qt::AlignTop);
            auto *words = new QVBoxLayout;
            const json::value *method = Json::find(payment, "method");
            // A missing or null method is passed on as nullopt, which leaves the wording for that
            // case to methodName.
            const std::optional<QString> key =
                method && !method->is_null() ? std::optional<QString>(Json::text(*method)) : std::nullopt;
            words->addWidget(viewLabel(MethodLabel::methodName(l10n, session, key) + QStringLiteral(" • ")
                                           + viewNameOf(payment, "account"),
                                       14, 600, AppColors::text, card.card));
            words->addWidget(viewLabel(Fmt::dateTime(std::optional<QString>(viewText(payment, "paid_at"))), 12, 500,
                                       AppColors::muted, card.card));
            row->addLayout(words, 1);
            row->addWidget(viewLabel(Fmt::money(viewNumber(payment, "amount")), 15, 700, AppColors::text, card.card), 0,
                           Qt::AlignVCenter);
            card.rows->addLayout(row);
        }
    }

    // Returns made from this invoice.
    if (!returns.isEmpty()) {
        const ViewCard card = viewCard(column, texts.returns());
        for (const json::object &entry : returns) {
            auto *row = new QHBoxLayout;
            auto *icon = new QLabel(card.card);
            icon->setPixmap(AppIcons::pixmap(InvoiceIcons::assignmentReturn, 20, AppColors::Tone::amber, devicePixelRatioF()));
            row->addWidget(icon, 0, Qt::AlignTop);
            auto *words = new QVBoxLayout;
            words->addWidget(viewLabel(QStringLiteral("#") + viewText(entry, "number") + QStringLiteral(" • ")
                                           + Fmt::date(std::optional<QString>(viewText(entry, "issued_at"))),
                                       14, 700, AppColors::text, card.card));
            QStringList goods;
            for (const json::object &item : viewList(entry, "items"))
                goods << viewText(item, "name") + QStringLiteral(" × ") + Fmt::qty(viewNumber(item, "quantity"));
            QLabel *list = viewLabel(goods.join(QLatin1Char('\n')), 13, 500, AppColors::muted, card.card);
            // Caps the goods at three text lines plus 4 pixels, so a return of many items cannot
            // stretch the card: a line spacing of 16 gives 52 pixels. The metrics are the label's
            // own, so this has to come after viewLabel has set the font.
            list->setMaximumHeight(list->fontMetrics().lineSpacing() * 3 + 4);
            words->addWidget(list);
            row->addLayout(words, 1);
            row->addWidget(viewLabel(amount(-viewNumber(entry, "total")), 15, 700, AppColors::Tone::amber, card.card), 0,
                           Qt::AlignVCenter);
            card.rows->addLayout(row);
        }
    }
    // Takes the spare height under the last card, so the cards stay together at the top.
    column->addStretch(1);
}
