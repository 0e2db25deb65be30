/*
 * Lays an invoice out as a single thermal receipt page and returns it as PDF bytes.
 * buildReceiptPdf refuses a paper width with no printable room, settles the options and the page
 * direction, and lets a short-lived Receipt build the content. That object first fills in the
 * shop's own wording, then runs its sections from top to bottom, where they append to one shared
 * list of lines that build() hands over at the end. The classic, compact and elegant templates
 * share this path and branch inside the sections, while the paper width and the template set the
 * type sizes.
 */
#include "core/printing/templates/receipt_pdf.h"

#include "core/errors/print_errors.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/arabic_check.h"
#include "core/l10n/invoice_labels.h"
#include "core/printing/invoice_print_data.h"
#include "core/printing/pdf_brand.h"
#include "core/printing/pdf_document.h"
#include "core/printing/receipt_options.h"
#include "core/printing/texts.h"
#include "core/printing/templates/template_text.h"
#include "core/utils/fmt.h"

#include <algorithm>
#include <map>

using namespace Pdf;

namespace {

using TemplateText::hasArabic;
using TemplateText::money;
using TemplateText::qty;



// Numbers keep their minus sign on the left inside an Arabic receipt, and a figure stays on
// one line: "0." over "375" reads as two figures.
TextOptions numberText(Align align = Align::end)
{
    return {.align = align, .direction = Direction::ltr, .figure = true};
}

// A name, an address or an amount with its currency runs in the direction of its own letters,
// so "12 Tahrir St" stays in order on an Arabic receipt and "1,450 ج.م" reads right to left.
Direction ownDirection(const QString &text) { return hasArabic(text) ? Direction::rtl : Direction::ltr; }

// Text of nothing but spaces counts as absent, so callers need only test whether there is a value.
std::optional<QString> trimmedText(const json::object &map, std::string_view key)
{
    std::optional<QString> value = Json::textOpt(map, key);
    if (value)
        value = value->trimmed();
    if (value && value->isEmpty())
        return std::nullopt;
    return value;
}

// Good for one build() only, since that moves the collected lines out. It keeps references to the
// brand, data, texts and options, which must all outlive it.
class Receipt
{
public:
    // Paper under 60 mm is narrow and starts from 7.5 instead of 9; the compact template takes one
    // more off, and small text is one below the base. So 80 mm classic uses 9 and 8, and 58 mm
    // compact 6.5 and 5.5.
    Receipt(const PdfBrand &brand, const InvoicePrintData &data, const AppLocalizations &texts, int widthMm,
            const ReceiptOptions &options)
        : m_brand(brand), m_data(data), m_texts(texts), m_words(texts), m_options(options), m_template(options.receiptTemplate),
          m_narrow(widthMm < 60), m_elegant(m_template == ReceiptTemplate::elegant),
          m_compact(m_template == ReceiptTemplate::compact),
          m_base((m_narrow ? 7.5 : 9) - (m_compact ? 1 : 0)), m_small(m_base - 1)
    {
    }

    // The wording has to come first, as header() reads the greeting and footer() the thanks and
    // the policy. The other calls append to m_lines, so their order is the order on paper. The
    // footer brings its own separator.
    NodePtr build()
    {
        prepareWording();
        header();
        m_lines.push_back(separator());
        invoiceRows();
        m_lines.push_back(separator());
        items();
        m_lines.push_back(separator());
        totals();
        paymentBox();
        footer();
        return column(std::move(m_lines));
    }

private:
    // Free text that may wrap. Its direction comes from the raw string, so an English address
    // reads correctly on an Arabic receipt and the other way round.
    NodePtr line(const QString &raw, const TextStyle &style, Align align = Align::centre)
    {
        return text(pdfText(raw), style, {.align = align, .direction = ownDirection(raw)});
    }

    // The dashed line between sections; the compact template saves paper with a height of 5
    // instead of 8.
    NodePtr separator() const
    {
        return rule({.thickness = 0.6, .height = m_compact ? 5.0 : 8.0, .dash = 3, .gap = 3});
    }

    // An unbroken line, used by the elegant template only.
    static NodePtr solidRule(double height = 8) { return rule({.thickness = 0.8, .height = height}); }

    // A label taking the free width and a value at the line's end: an amount, a number or a
    // date, whole on its line.
    NodePtr row(const QString &label, const QString &value, bool bold = false, std::optional<double> size = {},
                std::optional<double> valueSize = {})
    {
        return labelled(label, value, true, bold, size, valueSize);
    }

    // A row whose value is a name, which wraps between its words.
    NodePtr nameRow(const QString &label, const QString &name) { return labelled(label, name, false); }

    // The value's size is the explicit valueSize, else the size given for the row, else two above
    // the base when bold, else the base. On 80 mm classic paper a bold row has its label at 9 and
    // its value at 11; a row given size 13 uses 13 for both.
    NodePtr labelled(const QString &label, const QString &value, bool figure, bool bold = false,
                     std::optional<double> size = {}, std::optional<double> valueSize = {})
    {
        const double labelSize = size.value_or(m_base);
        const double valueAt = valueSize ? *valueSize : size ? *size : bold ? m_base + 2 : m_base;
        NodePtr cells = Pdf::row({share(text(pdfText(label), {.size = labelSize, .bold = bold})),
                                  content(text(pdfText(value), {.size = valueAt, .bold = bold},
                                               {.align = Align::end, .direction = ownDirection(value), .figure = figure}))});
        // The compact template sets its rows without the 0.6 of air above and below.
        if (m_compact)
            return cells;
        return column({space(0.6), cells, space(0.6)});
    }

    // A centred label and a value whose pieces keep their left-to-right order (a tax number's
    // digit groups on an Arabic receipt).
    NodePtr pair(const QString &label, const QString &value)
    {
        // Both texts take only the width they need, with a small fixed gap between them, so that
        // the row can be centred as a unit.
        const TextStyle style{.size = m_small};
        return aligned(Pdf::row({content(text(pdfText(label + QLatin1Char(':')), style, {.oneLine = true})),
                                 fixed(space(0), m_small * 0.3),
                                 content(text(pdfText(value), style, {.direction = Direction::ltr, .figure = true}))}),
                       Align::centre);
    }

    // A cancelled invoice gets this stamp twice, in header() and again in footer(), so it shows
    // near both ends of the paper.
    NodePtr voidStamp()
    {
        return column({space(4),
                       box(text(pdfText(m_words.receiptVoid()), {.size = m_base + 3, .bold = true},
                                {.align = Align::centre}),
                           {.border = 1.5, .padding = QMarginsF(4, 4, 4, 4)}),
                       space(4)});
    }

    QString withCurrency(double amount) const { return m_words.receiptAmount(money(amount)); }

    QString methodLabel(const QString &key) const
    {
        return MethodLabel::methodName(m_texts, m_brand.session(), key);
    }

    // Settles the greeting, thanks and policy before any line is laid out. The map lists the facts
    // a shop can weave into them by token.
    void prepareWording()
    {
        const json::object settings = m_brand.settings();
        // An absent fact becomes an empty string, so its token still has an entry in the map.
        const auto trimmed = [](const std::optional<QString> &value) {
            return value ? value->trimmed() : QString();
        };
        const std::map<QString, QString> values{
            {QStringLiteral("store"), m_brand.storeName()},
            {QStringLiteral("phone"), trimmed(m_brand.branchPhone())},
            {QStringLiteral("address"), trimmed(m_brand.address())},
            {QStringLiteral("customer"), trimmed(m_data.customer())},
            {QStringLiteral("customer_phone"), trimmed(m_data.customerPhone())},
            {QStringLiteral("cashier"), trimmed(m_data.cashier())},
            {QStringLiteral("number"), m_data.number()},
            {QStringLiteral("date"), m_data.stamp()},
            {QStringLiteral("total"), money(m_data.total())},
        };
        // Wording given in the options replaces the shop's stored text even when it is empty. That
        // is how a caller blanks a line: header() and footer() skip wording that ends up empty.
        const auto wording = [&](const std::optional<QString> &own, std::string_view key) {
            return fillReceiptTokens(own ? *own : Json::text(settings, key).trimmed(), values);
        };
        m_greeting = wording(m_options.greeting, ReceiptOptions::kHeaderKey);
        m_thanks = wording(m_options.thanks, ReceiptOptions::kFooterKey);
        m_policy = wording(m_options.policy, ReceiptOptions::kPolicyKey);
    }

    bool on(const char *key) const { return m_options.on(QString::fromLatin1(key)); }

    void header()
    {
        // Narrow paper decides first: the logo is 36 there even in the elegant template, which
        // otherwise uses 56 against 48 for the other two.
        if (on("logo") && m_brand.logo())
            m_lines.push_back(aligned(image(*m_brand.logo(), m_narrow ? 36 : m_elegant ? 56 : 48), Align::centre));
        if (m_elegant)
            m_lines.push_back(space(4));
        const QString store = m_brand.storeName();
        const bool arabicStore = hasArabic(store);
        // The elegant name is larger and light instead of bold: 15 against 13 for classic on 80 mm
        // paper. Arabic gets no letter spacing, because its letters join and gaps would pull the
        // words apart.
        m_lines.push_back(line(store, {.size = m_base + (m_elegant ? 6 : 4),
                                       .bold = !m_elegant,
                                       .letterSpacing = m_elegant && !arabicStore ? 2.5 : 0}));
        // The elegant template puts the greeting right under the store name, above the solid rule.
        // The other two print it further down, after the tax numbers, so it appears once either
        // way.
        if (m_elegant) {
            if (on("header") && !m_greeting.isEmpty()) {
                m_lines.push_back(space(2));
                m_lines.push_back(line(m_greeting, {.size = m_base - 1.5, .letterSpacing = arabicStore ? 0 : 1.5}));
            }
            m_lines.push_back(column({space(4), solidRule(), space(4)}));
        }
        // The branch name has no switch of its own: it prints whenever there is one.
        if (const QString branch = m_brand.branchName(); !branch.isEmpty())
            m_lines.push_back(line(branch, {.size = m_base}));
        if (on("address"))
            if (const std::optional<QString> address = m_brand.address(); address && !address->isEmpty())
                m_lines.push_back(line(*address, {.size = m_small}));
        if (on("phone"))
            if (const std::optional<QString> phone = m_brand.branchPhone(); phone && !phone->isEmpty())
                m_lines.push_back(line(*phone, {.size = m_base}));
        // Both numbers hang on the one "tax" switch, and a blank one is left out without its
        // label.
        if (on("tax")) {
            const json::object tenant = m_brand.tenant();
            if (const std::optional<QString> number = trimmedText(tenant, "tax_number"))
                m_lines.push_back(pair(m_words.taxNumber(), *number));
            if (const std::optional<QString> reg = trimmedText(tenant, "commercial_register"))
                m_lines.push_back(pair(m_words.commercialRegister(), *reg));
        }
        if (!m_elegant && on("header") && !m_greeting.isEmpty())
            m_lines.push_back(line(m_greeting, {.size = m_base}));
        if (m_data.cancelled())
            m_lines.push_back(voidStamp());
    }

    // The number and the date print on every receipt; the cashier and the customer depend on their
    // switches.
    void invoiceRows()
    {
        m_lines.push_back(row(ReceiptPdf::title(m_data.type(), m_texts) + QStringLiteral(" #"), m_data.number(),
                              !m_elegant));
        m_lines.push_back(row(m_words.receiptDate(), m_data.stamp()));
        if (on("cashier"))
            if (const std::optional<QString> cashier = m_data.cashier())
                m_lines.push_back(nameRow(m_words.receiptCashier(), *cashier));
        if (on("customer")) {
            // Name and phone are tested separately, so a customer with only a phone still gets
            // that row. The name may wrap, while the phone stays whole as a figure.
            if (const QString name = m_data.customer().value_or(QString()).trimmed(); !name.isEmpty())
                m_lines.push_back(nameRow(m_words.receiptCustomer(), name));
            if (const QString phone = m_data.customerPhone().value_or(QString()).trimmed(); !phone.isEmpty())
                m_lines.push_back(row(m_words.receiptMobile(), phone));
        }
    }

    // An item takes its main line or lines first, then a discount row and a serials line where it
    // has them, so these extras belong to the item above.
    void items()
    {
        if (m_elegant) {
            // A title wider than its narrow share ("Quantity" on 80 mm paper) gets smaller
            // rather than breaking mid-word.
            const auto title = [this](const QString &raw, Align align) {
                return text(pdfText(raw), {.size = m_small, .bold = true},
                            {.align = align, .direction = ownDirection(raw), .shrinkToFit = true});
            };
            // These shares, 5, 2, 3 and 3 of 13, must match those of the elegant item rows below.
            // Titles and rows also share m_itemColumns, which keeps them lined up when a wide
            // figure shifts the columns.
            m_lines.push_back(Pdf::row({share(title(m_words.receiptItem(), Align::start), 5),
                                        share(title(m_words.receiptQuantity(), Align::centre), 2),
                                        share(title(m_words.receiptPrice(), Align::centre), 3),
                                        share(title(m_words.receiptTotal(), Align::end), 3)},
                                       VAlign::centre, m_itemColumns));
            m_lines.push_back(solidRule(6));
        }
        const TextStyle body{.size = m_base};
        for (const InvoicePrintLine &item : m_data.items()) {
            const json::object &map = item.map();
            const QString name = Json::text(map, "name");
            // The line total is read from the item like the quantity and the price, not multiplied
            // out here, so it prints as the invoice recorded it.
            const double quantity = Fmt::toDouble(Json::find(map, "quantity"));
            const double price = Fmt::toDouble(Json::find(map, "unit_price"));
            const double total = Fmt::toDouble(Json::find(map, "total"));
            // There is no default case, so a new template needs one here, or its items would print
            // without a name and amounts.
            switch (m_template) {
            case ReceiptTemplate::classic:
                // Classic spends two lines on an item: the bold name over the full width, then
                // quantity × price with the total at the end.
                m_lines.push_back(line(name, {.size = m_base, .bold = true}, Align::start));
                m_lines.push_back(row(qty(quantity) + QStringLiteral(" × ") + money(price), money(total)));
                break;
            case ReceiptTemplate::compact:
                // Compact fits the item on one line in three columns, 6, 4 and 3 of 13, with top
                // alignment so the figures sit beside the first line of a wrapped name.
                m_lines.push_back(Pdf::row(
                    {share(line(name, body, Align::start), 6),
                     share(text(pdfText(qty(quantity) + QStringLiteral("×") + money(price)), body,
                                numberText(Align::centre)),
                           4),
                     share(text(pdfText(money(total)), {.size = m_base, .bold = true}, numberText()), 3)},
                    VAlign::top, m_itemColumns));
                break;
            case ReceiptTemplate::elegant:
                m_lines.push_back(column(
                    {space(2),
                     Pdf::row({share(line(name, body, Align::start), 5),
                               share(text(pdfText(qty(quantity)), body, numberText(Align::centre)), 2),
                               share(text(pdfText(money(price)), body, numberText(Align::centre)), 3),
                               share(text(pdfText(money(total)), body, numberText()), 3)},
                              VAlign::centre, m_itemColumns),
                     space(2)}));
                break;
            }
            // The discount is stored as a positive amount and printed as a negative one: 5 off
            // shows as minus 5. Zero prints no row.
            if (const double discount = Fmt::toDouble(Json::find(map, "discount")); discount > 0)
                m_lines.push_back(row(m_words.receiptDiscount(), money(-discount), false, m_small));
            // Empty serials are dropped before joining, which avoids stray commas; if none remain,
            // the line is left out. Two serials print as "SN: A1, A2".
            QStringList serials;
            if (const json::array *list = Json::arrayAt(map, "serials"))
                for (const json::value &serial : *list)
                    if (const QString serialText = Json::text(serial); !serialText.isEmpty())
                        serials << serialText;
            if (!serials.isEmpty())
                m_lines.push_back(line(QStringLiteral("SN: ") + serials.join(QStringLiteral(", ")),
                                       {.size = m_base - 1.5}, Align::start));
        }
    }

    // The amounts come ready from the invoice data; this only picks the rows, their order and
    // their sign. Reductions, returns and refunds are negated for print.
    void totals()
    {
        m_lines.push_back(row(m_words.receiptSubtotal(), money(m_data.subtotal())));
        if (m_data.discount() > 0)
            m_lines.push_back(row(m_words.receiptDiscount(), money(-m_data.discount())));
        // One row per VAT rate on the invoice, with the rate in the label.
        const std::vector<std::pair<double, double>> vat = m_data.vatByRate();
        for (const auto &[rate, amount] : vat)
            m_lines.push_back(row(m_words.receiptVat(qty(rate)), money(amount)));
        // With no split by rate, a single VAT row stands in. It prints when there is tax, or when
        // the store has a tax number even if the tax is zero. Its label takes the default rate
        // from the settings, its amount the invoice's own tax.
        const bool storeTaxed = trimmedText(m_brand.tenant(), "tax_number").has_value();
        if (vat.empty() && (m_data.tax() > 0 || storeTaxed)) {
            const double rate = Fmt::toDouble(Json::find(m_brand.settings(), "default_tax_rate"));
            m_lines.push_back(row(m_words.receiptVat(qty(rate)), money(m_data.tax())));
        }
        if (m_data.rounding() > 0)
            m_lines.push_back(row(m_words.receiptRounding(), money(-m_data.rounding())));
        if (m_elegant)
            m_lines.push_back(solidRule());
        // The elegant total has label and value at the same size, four above the base; the others
        // enlarge only the value, through the bold default of labelled().
        if (m_elegant)
            m_lines.push_back(row(m_words.receiptTotal(), withCurrency(m_data.total()), true, m_base + 4));
        else
            m_lines.push_back(row(m_words.receiptTotal(), withCurrency(m_data.total()), true));
        const std::vector<InvoiceReturn> returns = m_data.returns();
        // Each return gets its own row with its number and a negative amount: returns of 120 and
        // 30 print as two rows. The net below them comes from netTotal() and is not added up from
        // these rows.
        if (!returns.empty()) {
            for (const InvoiceReturn &entry : returns)
                m_lines.push_back(row(m_words.receiptReturns(Json::text(entry.map(), "number")),
                                      money(-Fmt::toDouble(Json::find(entry.map(), "total")))));
            m_lines.push_back(row(m_words.receiptNetAfterReturns(), withCurrency(m_data.netTotal()), true));
        }
        // The elegant template leaves out the paid row when it would only repeat the total. With a
        // total of 100, a payment of 100 is dropped, while 80 or 120 is printed.
        if (!(m_elegant && m_data.paid() == m_data.total()))
            m_lines.push_back(row(m_words.receiptPaid(), money(m_data.paid())));
        // The split by method, indented under the paid row. The elegant template leaves it to
        // paymentBox(), which obeys the same switch, so the methods are not listed twice.
        if (!m_elegant && on("method"))
            for (const auto &[method, amount] : m_data.paidByMethod())
                m_lines.push_back(row(QStringLiteral("  ") + methodLabel(method), money(amount)));
        if (const double refunded = m_data.refunded(); refunded > 0)
            m_lines.push_back(row(m_words.receiptRefunded(), money(-refunded)));
        if (m_data.change() > 0)
            m_lines.push_back(row(m_words.receiptChange(), money(m_data.change())));
        // At most one of these prints, and an amount due wins over a credit. A settled invoice
        // shows neither.
        if (const double due = m_data.due(); due > 0)
            m_lines.push_back(row(m_words.receiptDue(), money(due), true));
        else if (const double credit = m_data.credit(); credit > 0)
            m_lines.push_back(row(m_words.receiptCredit(), money(credit), true));
    }

    void paymentBox()
    {
        if (!m_elegant || !on("method"))
            return;
        // Without payments there is no box at all, rather than one holding only its heading.
        const std::vector<std::pair<QString, double>> methods = m_data.paidByMethod();
        if (methods.empty())
            return;
        std::vector<NodePtr> inside{line(m_words.receiptPaymentMethod(), {.size = m_small, .bold = true}, Align::start)};
        for (const auto &[method, amount] : methods)
            inside.push_back(row(methodLabel(method), money(amount)));
        m_lines.push_back(space(4));
        m_lines.push_back(box(column(std::move(inside)), {.border = 0.6, .radius = 3, .padding = QMarginsF(4, 4, 4, 4)}));
    }

    // Runs from policy and thanks through the QR code or the offline note to the stamp and the
    // signature, which stays last.
    void footer()
    {
        m_lines.push_back(separator());
        if (on("policy") && !m_policy.isEmpty())
            m_lines.push_back(line(m_policy, {.size = m_small}));
        if (on("footer") && !m_thanks.isEmpty()) {
            m_lines.push_back(space(3));
            m_lines.push_back(line(m_thanks, {.size = m_base, .bold = m_elegant}));
        }
        const bool offline = m_data.offline();
        // An offline invoice gets no QR code, even with a link set, and carries a note instead.
        // Otherwise a link from the options replaces the invoice's own payload. The caption
        // belongs to the code and prints only with it.
        if (on("qr") && !offline) {
            const QString payload = m_options.qrLink.isEmpty() ? m_data.qrPayload() : m_options.qrLink;
            m_lines.push_back(column({space(5), aligned(qr(payload, m_narrow ? 56 : 66), Align::centre), space(5)}));
            if (!m_options.qrLabel.isEmpty())
                m_lines.push_back(line(m_options.qrLabel, {.size = m_small}));
        }
        if (offline)
            m_lines.push_back(line(m_words.receiptCreatedOffline(), {.size = m_small}));
        if (m_data.cancelled())
            m_lines.push_back(voidStamp());
        if (on("signature")) {
            m_lines.push_back(space(4));
            m_lines.push_back(aligned(m_brand.signature(m_small), Align::centre));
        }
    }

    const PdfBrand &m_brand;
    const InvoicePrintData &m_data;
    const AppLocalizations &m_texts;
    PrintingTexts m_words;
    const ReceiptOptions &m_options;
    // Members are initialised in the order declared here: m_base reads m_narrow and m_compact, and
    // m_small reads m_base. Keep them in this order, or the sizes are worked out from unset
    // values.
    ReceiptTemplate m_template;
    bool m_narrow;
    bool m_elegant;
    bool m_compact;
    double m_base;
    double m_small;
    // Filled by prepareWording() and empty until then.
    QString m_greeting;
    QString m_thanks;
    QString m_policy;
    // The receipt so far, top to bottom. Each section appends to it, and build() moves it out.
    std::vector<NodePtr> m_lines;
    // The item lines' columns, under the elegant titles: a figure wider than its share takes
    // room from the names before it is made smaller, and the columns stay lined up.
    std::shared_ptr<ColumnSet> m_itemColumns = columnSet();
};

} // namespace

// A type that matches none of the three, a plain sale included, gets the general invoice title.
// The comparison is exact, so case matters.
QString ReceiptPdf::title(const QString &type, const AppLocalizations &texts)
{
    if (type == QStringLiteral("purchase"))
        return PrintingTexts(texts).receiptTitlePurchase();
    if (type == QStringLiteral("sale_return"))
        return PrintingTexts(texts).receiptTitleSaleReturn();
    if (type == QStringLiteral("purchase_return"))
        return PrintingTexts(texts).receiptTitlePurchaseReturn();
    return PrintingTexts(texts).receiptTitleInvoice();
}

QByteArray buildReceiptPdf(const PdfBrand &brand, const InvoicePrintData &data, const AppLocalizations &texts,
                           int widthMm, const ReceiptPdfOptions &extra)
{
    // Paper width and left margin are settled first, so a size that cannot work is refused before
    // the options are read or a line is laid out.
    const PageFormat format = PdfBrand::thermal(widthMm, extra.leftMm);
    // The printing page lets any width and margin through; a page with no room between its
    // margins has nothing to lay out on.
    if (!(format.width - format.margins.left() - format.margins.right() > 0))
        throw ReceiptWidthError(widthMm, extra.leftMm);
    // Options passed by the caller replace the session's as a whole; the two are not merged.
    const ReceiptOptions options = extra.options ? *extra.options : ReceiptOptions::of(brand.session());
    // The Receipt is gone after this statement, but its nodes live on until the page is drawn, so
    // they must not point back into it. That is why the column set is held by a shared pointer.
    const NodePtr content = Receipt(brand, data, texts, widthMm, options).build();
    // The language of the texts sets the page direction, not the content of the invoice. Names,
    // addresses and amounts then override it line by line.
    const Direction direction = ArabicCheck::isArabic(texts) ? Direction::rtl : Direction::ltr;
    return contentPage(brand.theme(), direction, format, content, data.documentName());
}
