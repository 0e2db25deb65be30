/*
 * Turns a stored invoice into the generic A4 section and hands it to buildA4Pdf for layout. The
 * section is filled in print order: facts, the item table, the totals, then the notes. Two flags
 * worked out at the start steer it: one adds the tax column to header and rows alike, the other
 * decides which totals row stands out as the final amount.
 */
#include "core/printing/templates/invoice_a4.h"

#include "core/auth/session.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/invoice_labels.h"
#include "core/printing/invoice_print_data.h"
#include "core/printing/pdf_brand.h"
#include "core/printing/templates/receipt_pdf.h"
#include "core/printing/texts.h"
#include "core/printing/templates/template_text.h"
#include "core/utils/fmt.h"

namespace {

using TemplateText::money;
using TemplateText::qty;

// The result stays numeric so that callers can negate it before money formats it, as the return
// lines do.
double number(const json::object &map, std::string_view key) { return Fmt::toDouble(Json::find(map, key)); }

// Serials go on a second line inside the same cell, with empty ones dropped: "Phone" with serials
// A1, an empty text and B2 gives "Phone" above "SN: A1, B2".
QString productCell(const json::object &item)
{
    QString cell = Json::text(item, "name");
    QStringList serials;
    if (const json::array *list = Json::arrayAt(item, "serials"))
        for (const json::value &serial : *list)
            if (const QString text = Json::text(serial); !text.isEmpty())
                serials << text;
    if (!serials.isEmpty())
        cell += QStringLiteral("\nSN: ") + serials.join(QStringLiteral(", "));
    return cell;
}

} // namespace

QString InvoiceA4::title(const InvoicePrintData &data, const AppLocalizations &texts)
{
    const PrintingTexts words(texts);
    QString title;
    if (data.cancelled())
        title = words.receiptVoid() + QStringLiteral(" · ");
    // The "#" touches the number so that both form one word; the page header then draws them in
    // the same run in a right-to-left document.
    return title + ReceiptPdf::title(data.type(), texts) + QStringLiteral(" #") + data.number();
}

A4Section InvoiceA4::section(const PdfBrand &brand, const InvoicePrintData &data, const AppLocalizations &texts)
{
    const PrintingTexts words(texts);
    const QString taxNumber = Json::text(brand.tenant(), "tax_number").trimmed();
    // A store with a tax number shows the column even on an invoice without tax; a store without
    // one shows it only when tax was charged.
    const bool taxColumn = !taxNumber.isEmpty() || data.tax() > 0;
    const std::vector<InvoiceReturn> returns = data.returns();
    const double due = data.due();
    const double credit = data.credit();
    // True when the total is not the last word: something is still owed, the customer has credit,
    // or goods came back. It moves the emphasis from the total to the credit or due row, so
    // exactly one row is strong.
    const bool balanceLines = credit > 0 || due > 0 || !returns.empty();

    A4Section section;
    section.meta.emplace_back(words.receiptDate(), data.issuedAt());
    if (const std::optional<QString> customer = data.customer())
        section.meta.emplace_back(data.type().startsWith(QStringLiteral("purchase")) ? words.invoiceSupplier()
                                                                                    : words.receiptCustomer(),
                                  *customer);
    if (const std::optional<QString> phone = data.customerPhone())
        section.meta.emplace_back(words.receiptMobile(), *phone);
    if (const std::optional<QString> cashier = data.cashier())
        section.meta.emplace_back(words.receiptCashier(), *cashier);

    // The order here must match the order in which each row is filled below, since cells are
    // paired with headers by position alone. There are six columns, or seven with tax.
    section.headers = {QStringLiteral("#"), words.invoiceProduct(), words.receiptQuantity(), words.receiptPrice(),
                       words.receiptDiscount()};
    if (taxColumn)
        section.headers << words.invoiceTax();
    section.headers << words.receiptTotal();
    int position = 0;
    for (const InvoicePrintLine &item : data.items()) {
        const json::object &map = item.map();
        QStringList row{QString::number(++position), productCell(map), qty(number(map, "quantity")),
                        money(number(map, "unit_price")), money(number(map, "discount"))};
        if (taxColumn)
            row << money(number(map, "tax_amount"));
        row << money(number(map, "total"));
        section.rows.push_back(std::move(row));
    }

    std::vector<A4Row> &totals = section.totals;
    totals.push_back({words.receiptSubtotal(), money(data.subtotal())});
    if (data.discount() > 0)
        totals.push_back({words.receiptDiscount(), money(-data.discount())});
    for (const auto &[rate, amount] : data.vatByRate())
        totals.push_back({words.receiptVat(qty(rate)), money(amount)});
    if (data.rounding() > 0)
        totals.push_back({words.receiptRounding(), money(-data.rounding())});
    // With a total of 100 and 30 still due, this row is plain and the due row is strong; with
    // nothing due, no credit and no returns, this row is the strong one.
    totals.push_back({words.receiptTotal(), words.receiptAmount(money(data.total())), 0, !balanceLines});
    for (const InvoiceReturn &entry : returns) {
        const json::object &map = entry.map();
        // Each return is a main row with its amount negated, followed by indented rows for its
        // date, which has no value, and for its items. An item reads like "2 × Cable" with a
        // negative total.
        totals.push_back({words.receiptReturns(Json::text(map, "number")), money(-number(map, "total"))});
        totals.push_back({Fmt::date(Json::textOpt(map, "issued_at")), QString(), 1});
        for (const InvoicePrintLine &item : entry.items())
            totals.push_back({qty(number(item.map(), "quantity")) + QStringLiteral(" × ") + Json::text(item.map(), "name"),
                              money(-number(item.map(), "total")), 1});
    }
    if (!returns.empty())
        totals.push_back({words.receiptNetAfterReturns(), words.receiptAmount(money(data.netTotal()))});
    totals.push_back({words.receiptPaid(), money(data.paid())});
    // Level 1 indents each method under the paid row, as a breakdown of that amount and not a
    // further payment.
    for (const auto &[method, amount] : data.paidByMethod())
        totals.push_back({MethodLabel::methodName(texts, brand.session(), method), money(amount), 1});
    if (const double refunded = data.refunded(); refunded > 0)
        totals.push_back({words.receiptRefunded(), money(-refunded)});
    // Credit wins over due, so the two are not printed together. After returns that leave neither,
    // the due row still prints, with its zero or lower amount, to close the box.
    if (credit > 0)
        totals.push_back({words.receiptCredit(), money(credit), 0, true});
    else if (balanceLines)
        totals.push_back({words.receiptDue(), money(due), 0, true});

    // The policy prints as the store wrote it: its tokens belong to the receipt.
    QStringList notes;
    // The invoice's own notes come before the store's policy, each starting on a new line; a4Notes
    // can then split the text at the breaks and set the direction line by line.
    if (const std::optional<QString> own = data.notes())
        notes << *own;
    if (const std::optional<QString> policy = Json::textOpt(brand.settings(), "return_policy"))
        notes << *policy;
    section.notes = notes.join(QLatin1Char('\n'));
    return section;
}

QByteArray buildInvoiceA4(const PdfBrand &brand, const InvoicePrintData &data, const AppLocalizations &texts,
                          const QDateTime &printedAt)
{
    // The title heads each page, and also names the document when documentName is empty.
    return buildA4Pdf(brand, texts, InvoiceA4::section(brand, data, texts), InvoiceA4::title(data, texts),
                      printedAt, data.documentName());
}
