/*
 * Checks the A4 invoice at two depths: first the headers, rows, facts and totals that
 * InvoiceA4::section builds, then the text and word positions read back from the finished PDF. A
 * shared sample sale is patched with a JSON fragment per case, wrapped in InvoicePrintData with a
 * fake clock, and laid out for a brand resolved from a session. The English tests first take an
 * EnglishDates guard, because the date language is state of the whole program and would otherwise
 * leak from one test into the next.
 */
#include "core/l10n/app_localizations.h"
#include "core/printing/invoice_print_data.h"
#include "core/printing/pdf_brand.h"
#include "core/printing/templates/invoice_a4.h"
#include "core/utils/fmt.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/pdf_tools.h"
#include "support/widget_helpers.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const AppLocalizations &invoiceEnglish() { return AppLocalizations::forLocale(TestUi::english()); }

// Dates follow the interface language, which the language holder sets for the whole program.
class EnglishDates
{
public:
    // The member initialiser runs before the body, so m_saved holds the language in force before
    // this object changed it. Swapping the two would save "en" and restore nothing.
    EnglishDates() : m_saved(Fmt::dateLocale()) { Fmt::setDateLocale(QStringLiteral("en")); }
    ~EnglishDates() { Fmt::setDateLocale(m_saved); }

private:
    // Put back when the guard leaves scope, which also covers a test that a failed ASSERT ends
    // early.
    QString m_saved;
};

// Builds the brand from a one-off session. The temporary cache lives until the end of the full
// expression, so it is still there while await runs the task to its end.
PdfBrand brandOf(bool taxed, json::object settings = {})
{
    json::object tenant{{"name", "Nile Mart"}, {"settings", std::move(settings)}};
    // An untaxed store has no tax_number key at all, rather than an empty one.
    if (taxed)
        tenant["tax_number"] = "123-456-789";
    const Session session(json::object{{"user", json::object{{"name", "Mona"}}}, {"tenant", std::move(tenant)}});
    return TestSupport::await(PdfBrandCache().brandFor(session));
}

// The sample sale with the top-level keys of `extra` laid over it. A key replaces the whole value:
// giving "items" drops both sample lines, and no total is worked out again, so a half-paid case
// has to change "paid" and "payments" together.
json::object invoice(const char *extra = "{}")
{
    // The figures agree with one another: 750 + 700 = 1450, paid in full by one cash payment. The
    // phone carries two serials on a quantity of 1, so their joined printing can be checked.
    json::object map = Json::parseObject(QByteArray(R"({
        "number":"INV-12","type":"sale","issued_at":"2026-02-03T18:05:00",
        "user":{"name":"Mona"},"contact":{"name":"Karim","phone":"01011112222"},
        "items":[{"name":"Denim shirt","quantity":1,"unit_price":750,"total":750},
                 {"name":"Phone","quantity":1,"unit_price":700,"total":700,"serials":["SN-A1","SN-A2"]}],
        "subtotal":1450,"total":1450,"paid":1450,
        "payments":[{"method":"cash","amount":1450}]})"));
    for (const auto &entry : Json::parseObject(QByteArray(extra)))
        map[entry.key()] = entry.value();
    return map;
}

// The first word that equals the text exactly, or nullopt when the page has none. Words end at
// spaces, so "SN: SN-A1," is found by "SN:" alone.
std::optional<PdfTools::Word> wordOf(const QByteArray &pdf, const QString &text)
{
    for (const PdfTools::Word &word : PdfTools::words(pdf))
        if (word.text == text)
            return word;
    return std::nullopt;
}

// A totals row as "label = value", with its level and emphasis: "*Total = 1,450 EGP",
// "  Cash = 1,450".
QStringList rowsOf(const A4Section &section)
{
    QStringList out;
    // The star goes before the indent, which is two spaces a level, so a level 1 row without
    // emphasis starts with two spaces.
    for (const A4Row &row : section.totals)
        out << (row.strong ? QStringLiteral("*") : QString()) + QString(row.level * 2, QLatin1Char(' ')) + row.label
                   + QStringLiteral(" = ") + row.value;
    return out;
}

TEST(InvoiceA4, TotalsBoxOfEachInvoice)
{
    const EnglishDates dates;
    FakeClock clock;
    const PdfBrand untaxed = brandOf(false);
    struct Case
    {
        const char *name;
        const char *extra;
        // The expected box from top to bottom in the notation of rowsOf; a row missing, added or
        // moved fails the case.
        QStringList totals;
    };
    // Half paid leaves 1450 - 725 = 725 due, and the emphasis moves from the total to the due row.
    // The return of 700 leaves 1450 - 700 = 750 net, while 1450 paid less 700 refunded is also
    // 750, so 0 is due. In the last case the line taxes 14 + 5 match the tax_total of 19 and print
    // unscaled, and a rounding of 0.5 prints as a deduction of 0.5.
    const Case cases[] = {
        {"paid cash sale", "{}",
         {"Subtotal = 1,450", "*Total = 1,450 EGP", "Paid = 1,450", "  Cash = 1,450"}},
        // The change handed back is no money of the invoice: cash is what the shop kept.
        {"paid with change", R"({"change":50})",
         {"Subtotal = 1,450", "*Total = 1,450 EGP", "Paid = 1,450", "  Cash = 1,450"}},
        {"half paid", R"({"paid":725,"payments":[{"method":"cash","amount":725}]})",
         {"Subtotal = 1,450", "Total = 1,450 EGP", "Paid = 725", "  Cash = 725", "*Due = 725"}},
        {"returned and settled",
         R"({"returns":[{"number":"R-3","total":700,"issued_at":"2026-02-05T10:00:00","refund_method":"cash",
                         "refunded":700,"items":[{"name":"Phone","quantity":1,"total":700}]}],
             "net_due":0})",
         {"Subtotal = 1,450", "Total = 1,450 EGP", "Returns R-3 = -700", "  5 Feb 2026 = ", "  1 × Phone = -700",
          "Net after returns = 750 EGP", "Paid = 1,450", "  Cash = 1,450", "Refunded in cash = -700", "*Due = 0"}},
        {"discount, rounding and two rates",
         R"({"discount_total":20,"rounding":0.5,"tax_total":19,
             "items":[{"name":"A","quantity":1,"unit_price":1,"total":1,"tax_rate":14,"tax_amount":14},
                      {"name":"B","quantity":1,"unit_price":1,"total":1,"tax_rate":5,"tax_amount":5}]})",
         {"Subtotal = 1,450", "Discount = -20", "VAT 14% = 14", "VAT 5% = 5", "Cash rounding = -0.5",
          "*Total = 1,450 EGP", "Paid = 1,450", "  Cash = 1,450"}},
    };
    for (const Case &c : cases) {
        const json::object map = invoice(c.extra);
        const A4Section section = InvoiceA4::section(untaxed, InvoicePrintData(map, &clock), invoiceEnglish());
        EXPECT_EQ(rowsOf(section), c.totals) << c.name << "\n" << rowsOf(section).join('\n').toStdString();
    }
}

TEST(InvoiceA4, HeadTitleAndColumns)
{
    const EnglishDates dates;
    FakeClock clock;
    const PdfBrand untaxed = brandOf(false);
    // Two things differ from the untaxed brand: the tax number, which brings the Tax column, and a
    // return policy, which ends up in the notes.
    const PdfBrand taxed = brandOf(true, json::object{{"return_policy", "Returns within {days} days"}});
    const json::object sale = invoice();
    const A4Section plain = InvoiceA4::section(untaxed, InvoicePrintData(sale, &clock), invoiceEnglish());
    EXPECT_EQ(plain.headers, QStringList({"#", "Product", "Quantity", "Price", "Discount", "Total"}));
    // The second item: serials go on a second line inside the product cell, and a line without a
    // discount prints 0 instead of a blank.
    EXPECT_EQ(plain.rows.at(1), QStringList({"2", "Phone\nSN: SN-A1, SN-A2", "1", "700", "0", "700"}));
    // The whole list is compared, so order counts and no further fact may appear. 18:05 is written
    // as 6:05 PM.
    EXPECT_EQ(plain.meta, (A4Facts{{"Date", "3 Feb 2026 - 6:05 PM"}, {"Customer", "Karim"}, {"Mobile", "01011112222"},
                                   {"Cashier", "Mona"}}));
    EXPECT_EQ(plain.notes, QString());
    EXPECT_EQ(InvoiceA4::title(InvoicePrintData(sale, &clock), invoiceEnglish()), QStringLiteral("Invoice #INV-12"));

    // A tax on the invoice, or a taxed store, brings the column.
    const json::object taxedSale = invoice(R"({"tax_total":5})");
    // The store is untaxed here, so the tax_total of 5 alone has to bring the column.
    EXPECT_TRUE(InvoiceA4::section(untaxed, InvoicePrintData(taxedSale, &clock), invoiceEnglish()).headers.contains("Tax"));
    const A4Section store = InvoiceA4::section(taxed, InvoicePrintData(sale, &clock), invoiceEnglish());
    EXPECT_TRUE(store.headers.contains("Tax"));
    // The policy text is passed on word for word, braces included.
    EXPECT_EQ(store.notes, QStringLiteral("Returns within {days} days"));

    // Kept in a named local because `bought` goes on reading this map in each call below; it must
    // not outlive the map.
    const json::object purchase = invoice(R"({"type":"purchase","notes":"Box 4","status":"cancelled"})");
    const InvoicePrintData bought(purchase, &clock);
    const A4Section section = InvoiceA4::section(untaxed, bought, invoiceEnglish());
    // The contact keeps the place it has on a sale, but its label follows the invoice type:
    // Supplier in place of Customer.
    EXPECT_EQ(section.meta.at(1), (std::pair<QString, QString>{"Supplier", "Karim"}));
    EXPECT_EQ(section.notes, QStringLiteral("Box 4"));
    // The cancelled mark comes before the name of the document type, and the notes stay free of
    // it.
    EXPECT_EQ(InvoiceA4::title(bought, invoiceEnglish()), QStringLiteral("VOID — not valid · Purchase #INV-12"));
}

// The same invoice read back from the PDF the printer gets.
TEST(InvoiceA4, PdfReadsBack)
{
    const EnglishDates dates;
    FakeClock clock;
    const json::object map = invoice(R"({"paid":725,"payments":[{"method":"cash","amount":725}],"status":"cancelled"})");
    const QByteArray pdf = buildInvoiceA4(brandOf(false), InvoicePrintData(map, &clock), invoiceEnglish(),
                                          QDateTime(QDate(2026, 2, 3), QTime(19, 0)));
    const QString text = PdfTools::text(pdf);
    for (const char *wanted : {"VOID — not valid · Invoice #INV-12", "Product", "SN: SN-A1, SN-A2", "Due", "725",
                               "1,450 EGP", "Customer", "Karim"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(wanted))) << wanted << "\n" << text.toStdString();
    // The brand has no tax number and the map no tax, so the word may appear nowhere on the page,
    // neither as a column nor beside the store's name.
    EXPECT_FALSE(text.contains(QStringLiteral("Tax"))) << text.toStdString();
    // Serials sit on the line under the product's name, in its cell.
    const std::optional<PdfTools::Word> phone = wordOf(pdf, QStringLiteral("Phone"));
    const std::optional<PdfTools::Word> serial = wordOf(pdf, QStringLiteral("SN:"));
    // Stops the test before the empty optionals would be dereferenced below.
    ASSERT_TRUE(phone && serial) << text.toStdString();
    // Positions grow downwards. The serial has to start below the product's name, with one unit
    // allowed for line boxes that touch or overlap slightly.
    EXPECT_GT(serial->box.top(), phone->box.bottom() - 1);
    // The gap stays under one line height, so the serial is on the very next line and not in a
    // lower row.
    EXPECT_LT(serial->box.top(), phone->box.bottom() + phone->box.height());
    EXPECT_NEAR(serial->box.left(), phone->box.left(), 2);
}

} // namespace

// The store's tax number and the invoice's number read as typed on an Arabic invoice: drawn
// inside the Arabic line they came out "789-456-123" and "INV-12#". mupdf reads the glyphs in
// the order they are drawn, Poppler the text each piece is marked with.
TEST(InvoiceA4, NumbersReadAsTypedInBothArabics)
{
    FakeClock clock;
    // A phone number with hyphens has parts that can change places: drawn in Arabic order it would
    // come out as "2222-111-0101".
    const json::object map = invoice(R"({"contact":{"name":"كريم","phone":"0101-111-2222"}})");
    for (const QLocale &locale : {TestUi::egyptian(), TestUi::standardArabic()}) {
        SCOPED_TRACE(locale.name().toStdString());
        const QByteArray pdf = buildInvoiceA4(brandOf(true), InvoicePrintData(map, &clock), AppLocalizations::forLocale(locale),
                                              QDateTime(QDate(2026, 2, 3), QTime(19, 0)));
        const QString folder = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/printing");
        // QImage::save does not create folders, so the path has to exist first.
        QDir().mkpath(folder);
        // The locale name in the file name keeps the second pass from overwriting the picture of
        // the first.
        PdfTools::render(pdf, 110).save(folder + QStringLiteral("/invoice_a4_%1.png").arg(locale.name()));
        const QStringList typed{"123-456-789", "#INV-12", "0101-111-2222"};
        const QString text = PdfTools::text(pdf);
        for (const QString &phrase : typed)
            EXPECT_TRUE(text.contains(phrase)) << phrase.toStdString() << "\n" << text.toStdString();
        // Without mupdf the Poppler check above still counts for this locale; only the check of
        // the drawing order is skipped.
        if (!PdfTools::hasMupdf())
            continue;
        const QString drawn = PdfTools::mupdfText(pdf);
        for (const QString &phrase : typed)
            EXPECT_TRUE(drawn.contains(phrase)) << phrase.toStdString() << "\n" << drawn.toStdString();
    }
}
