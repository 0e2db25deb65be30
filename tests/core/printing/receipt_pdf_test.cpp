#include "core/errors/print_errors.h"
#include "core/l10n/app_localizations.h"
#include "core/printing/escpos_encoder.h"
#include "core/printing/invoice_print_data.h"
#include "core/printing/pdf_brand.h"
#include "core/printing/print_settings.h"
#include "core/printing/receipt_options.h"
#include "core/printing/templates/invoice_a4.h"
#include "core/printing/templates/receipt_pdf.h"
#include "support/await_task.h"
#include "support/escpos_decoder.h"
#include "support/fake_clock.h"
#include "support/pdf_tools.h"
#include "support/widget_helpers.h"

#include <QDir>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace {

const AppLocalizations &english() { return AppLocalizations::forLocale(TestUi::english()); }
const AppLocalizations &egyptian() { return AppLocalizations::forLocale(TestUi::egyptian()); }

// A store with the facts a receipt header prints, its settings given per test.
PdfBrand receiptBrandOf(json::object settings = {}, std::optional<QImage> logo = std::nullopt, bool taxed = true)
{
    json::object tenant{{"name", "Nile Mart"},
                        {"address", "12 Tahrir St"},
                        {"phone", "0223456789"},
                        {"settings", std::move(settings)}};
    if (taxed) {
        tenant["tax_number"] = "123-456-789";
        tenant["commercial_register"] = "CR 9/2024";
    }
    const Session session(json::object{{"user", json::object{{"name", "Mona"}}}, {"tenant", std::move(tenant)}});
    const PdfBrand made = TestSupport::await(PdfBrandCache().brandFor(session));
    return PdfBrand(made.theme(), std::move(logo), session, made.mark());
}

json::object invoice(const char *extra = "{}")
{
    json::object map = Json::parseObject(QByteArray(R"({
        "number":"S-1024","type":"sale","issued_at":"2026-02-03T18:05:00",
        "user":{"name":"Mona"},"contact":{"name":"Karim","phone":"01011112222"},
        "items":[{"name":"Denim shirt","quantity":1,"unit_price":750,"total":750},
                 {"name":"Cotton T-shirt","quantity":2,"unit_price":350,"total":700,"discount":20,
                  "serials":["A1","A2"]}],
        "subtotal":1450,"total":1450,"paid":1450,
        "payments":[{"method":"cash","amount":450},{"method":"instapay","amount":1000}]})"));
    for (const auto &entry : Json::parseObject(QByteArray(extra)))
        map[entry.key()] = entry.value();
    return map;
}

QByteArray receipt(const PdfBrand &brand, const json::object &map, const ReceiptOptions &options, int widthMm = 72,
                   const AppLocalizations &texts = english())
{
    static FakeClock clock;
    return buildReceiptPdf(brand, InvoicePrintData(map, &clock), texts, widthMm, {.options = &options});
}

ReceiptOptions design(ReceiptTemplate value) { return ReceiptOptions{}.withTemplate(value); }

void receiptSaveRender(const QImage &image, const QString &name)
{
    const QString folder = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/printing");
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The height of the first word that reads `text`, in points; Poppler's word boxes grow in
// proportion to the font size.
double wordHeight(const QByteArray &pdf, const QString &text)
{
    for (const PdfTools::Word &word : PdfTools::words(pdf))
        if (word.text == text)
            return word.box.height();
    ADD_FAILURE() << "no word " << text.toStdString();
    return 0;
}

std::optional<QRectF> wordBox(const QByteArray &pdf, const QString &text)
{
    for (const PdfTools::Word &word : PdfTools::words(pdf))
        if (word.text == text)
            return word.box;
    return std::nullopt;
}

bool dark(QRgb pixel) { return qGray(pixel) < 128; }

// The page's text line by line as it is seen: words whose middles sit at one height, left to
// right. (The reader's own order puts a row's label and its far value in separate blocks.)
QString seenLines(const QByteArray &pdf)
{
    QList<PdfTools::Word> words = PdfTools::words(pdf);
    std::sort(words.begin(), words.end(), [](const auto &a, const auto &b) {
        return a.box.center().y() < b.box.center().y();
    });
    std::vector<QList<PdfTools::Word>> rows;
    for (const PdfTools::Word &word : words) {
        if (rows.empty() || std::abs(rows.back().front().box.center().y() - word.box.center().y()) > 2.5)
            rows.emplace_back();
        rows.back().append(word);
    }
    QStringList out;
    for (QList<PdfTools::Word> &row : rows) {
        std::sort(row.begin(), row.end(), [](const auto &a, const auto &b) { return a.box.left() < b.box.left(); });
        QStringList texts;
        for (const PdfTools::Word &word : row)
            texts << word.text;
        out << texts.join(QLatin1Char(' '));
    }
    return out.join(QLatin1Char('\n'));
}

TEST(ReceiptPdf, SizesFollowWidthAndDesign)
{
    const PdfBrand brand = receiptBrandOf();
    const json::object map = invoice();
    // Classic at 72 mm writes its rows at 9 points: the yardstick for the others. The reader
    // gives word boxes in whole points, hence the loose bound.
    const QByteArray yardstick = receipt(brand, map, design(ReceiptTemplate::classic), 72);
    const double nine = wordHeight(yardstick, QStringLiteral("Subtotal")) / 9;
    struct Case
    {
        int widthMm;
        ReceiptTemplate design;
        double base;
    };
    const Case cases[] = {{48, ReceiptTemplate::classic, 7.5}, {58, ReceiptTemplate::classic, 7.5},
                          {60, ReceiptTemplate::classic, 9},   {72, ReceiptTemplate::elegant, 9},
                          {48, ReceiptTemplate::compact, 6.5}, {72, ReceiptTemplate::compact, 8}};
    for (const Case &c : cases) {
        const QByteArray pdf = receipt(brand, map, design(c.design), c.widthMm);
        EXPECT_NEAR(PdfTools::pageSize(pdf).width(), Pdf::mm(c.widthMm), 0.01);
        EXPECT_NEAR(wordHeight(pdf, QStringLiteral("Subtotal")) / nine, c.base, 0.6) << c.widthMm;
        // The address is written one point smaller.
        EXPECT_NEAR(wordHeight(pdf, QStringLiteral("Tahrir")) / nine, c.base - 1, 0.6) << c.widthMm;
    }
}

TEST(ReceiptPdf, LogoAndQrSizes)
{
    QImage logo(80, 40, QImage::Format_RGB32);
    logo.fill(Qt::red);
    const PdfBrand brand = receiptBrandOf({}, logo);
    const json::object map = invoice();
    constexpr double kDpi = 288; // four pixels a point
    const auto redRows = [](const QImage &page) {
        int rows = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c(page.pixel(x, y));
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
                    ++rows;
                    break;
                }
            }
        return rows / 4.0;
    };
    struct Case
    {
        int widthMm;
        ReceiptTemplate design;
        double logo;
    };
    const Case cases[] = {{48, ReceiptTemplate::classic, 36}, {48, ReceiptTemplate::elegant, 36},
                          {72, ReceiptTemplate::classic, 48}, {72, ReceiptTemplate::elegant, 56}};
    for (const Case &c : cases) {
        const QImage page = PdfTools::render(receipt(brand, map, design(c.design), c.widthMm), kDpi);
        EXPECT_NEAR(redRows(page), c.logo, 0.75) << c.widthMm << " " << int(c.design);
    }

    // The QR code is the last thing on a receipt without the mark: its dark span at the foot.
    const ReceiptOptions bare = design(ReceiptTemplate::classic).with(QStringLiteral("signature"), false);
    // Its top finder patterns span the whole code, so the widest dark run over the lowest 85 %
    // of its side is the code's width.
    const auto qrSpan = [&](int widthMm, double sidePoints) {
        const QImage page = PdfTools::render(receipt(brand, map, bare, widthMm), kDpi);
        const auto rowDark = [&](int y) {
            for (int x = 0; x < page.width(); ++x)
                if (dark(page.pixel(x, y)))
                    return true;
            return false;
        };
        int bottom = page.height() - 1;
        while (bottom > 0 && !rowDark(bottom))
            --bottom;
        int left = page.width(), right = 0;
        for (int y = bottom; y > bottom - int(sidePoints * 0.85 * 4) && y >= 0; --y)
            for (int x = 0; x < page.width(); ++x)
                if (dark(page.pixel(x, y))) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left + 1;
    };
    EXPECT_NEAR(double(qrSpan(48, 56)) / qrSpan(72, 66), 56.0 / 66.0, 0.03);
}

TEST(ReceiptPdf, WhatEachInvoicePrints)
{
    const PdfBrand brand = receiptBrandOf(json::object{{"default_tax_rate", 14}});
    const PdfBrand untaxed = receiptBrandOf({}, std::nullopt, false);
    const ReceiptOptions classic = design(ReceiptTemplate::classic);
    const ReceiptOptions elegant = design(ReceiptTemplate::elegant);
    const ReceiptOptions compact = design(ReceiptTemplate::compact);
    struct Case
    {
        const char *name;
        const PdfBrand *brand;
        const ReceiptOptions *options;
        const char *extra;
        std::vector<const char16_t *> shown;
        std::vector<const char16_t *> absent;
    };
    const Case cases[] = {
        {"classic paid", &brand, &classic, "{}",
         {u"Invoice # S-1024", u"Date 03/02/2026 18:05", u"Cashier Mona", u"Customer Karim", u"Mobile 01011112222",
          u"1 × 750 750", u"Discount -20", u"SN: A1, A2", u"Paid 1,450", u"Cash 450", u"InstaPay 1,000",
          u"VAT 14% 0", u"Total 1,450 EGP", u"Tax number: 123-456-789", u"Commercial register: CR 9/2024"},
         {u"Due", u"Credit balance", u"Payment method", u"Created offline", u"VOID"}},
        {"elegant paid", &brand, &elegant, "{}", {u"Payment method", u"Cash 450", u"InstaPay 1,000"},
         {u"Paid"}},
        {"untaxed store", &untaxed, &classic, "{}", {u"Subtotal"}, {u"VAT", u"Tax number"}},
        {"offline", &brand, &classic, R"({"number":null,"local_number":"L-7"})",
         {u"Created offline", u"Invoice # L-7"}, {}},
        {"cancelled", &brand, &classic, R"({"status":"cancelled"})", {u"VOID — not valid"}, {}},
        {"owing", &brand, &classic, R"({"paid":1000,"payments":[{"method":"m_x","amount":1000}]})",
         {u"Due 450", u"Other method 1,000"}, {u"Credit balance"}},
        {"credit", &brand, &classic, R"({"returns":[{"number":"R-1","total":100}]})",
         {u"Returns R-1 -100", u"Net after returns 1,350 EGP", u"Credit balance 100"}, {u"Due"}},
        {"blank customer", &brand, &classic, R"({"contact":{"name":"  ","phone":" "}})", {}, {u"Customer", u"Mobile"}},
        {"taxed lines", &brand, &classic,
         R"({"tax_total":20,"items":[{"name":"A","quantity":1,"unit_price":1,"total":1,"tax_rate":14,"tax_amount":14},
                                     {"name":"B","quantity":1,"unit_price":1,"total":1,"tax_rate":5,"tax_amount":5}]})",
         {u"VAT 14% 14.74", u"VAT 5% 5.26"}, {u"VAT 0%"}},
        // The method rows are the money the shop kept, as the payments hold it; what went back
        // is the change row's. A 150 bill paid with a 200 note, and 37.5 paid with a 50 chip.
        {"change given", &brand, &classic,
         R"({"subtotal":150,"total":150,"paid":150,"change":50,"payments":[{"method":"cash","amount":150}]})",
         {u"Paid 150", u"Cash 150", u"Change 50"}, {u"Cash 200", u"Due", u"Credit balance"}},
        {"change given, compact", &brand, &compact,
         R"({"subtotal":37.5,"total":37.5,"paid":37.5,"change":12.5,"payments":[{"method":"cash","amount":37.5}]})",
         {u"Paid 37.5", u"Cash 37.5", u"Change 12.5"}, {u"Cash 50"}},
        {"change given, elegant", &brand, &elegant,
         R"({"subtotal":150,"total":150,"paid":150,"change":50,"payments":[{"method":"cash","amount":150}]})",
         {u"Payment method", u"Cash 150", u"Change 50"}, {u"Cash 200", u"Paid"}},
        // Card paid with change: the change is no cash payment of its own.
        {"card and change", &brand, &classic,
         R"({"subtotal":150,"total":150,"paid":150,"change":10,"payments":[{"method":"card","amount":150}]})",
         {u"Card 150", u"Change 10"}, {u"\nCash "}},
        // Money paid back nets out of its method; a method that nets to nothing has no row.
        {"cash in and out", &brand, &classic,
         R"({"subtotal":50,"total":50,"paid":50,"payments":[{"method":"cash","amount":100},
                                                            {"method":"cash","amount":100,"direction":"out"},
                                                            {"method":"card","amount":50}]})",
         {u"Card 50"}, {u"\nCash "}},
        // Each line prints its own unit price, whatever the tax in its total.
        {"taxed line price", &brand, &classic,
         R"({"tax_total":28,"items":[{"name":"A","quantity":2,"unit_price":100,"tax_rate":14,"tax_amount":28,"total":228}]})",
         {u"2 × 100 228", u"VAT 14% 28"}, {u"114"}},
        {"taxed line price, compact", &brand, &compact,
         R"({"tax_total":28,"items":[{"name":"A","quantity":2,"unit_price":100,"tax_rate":14,"tax_amount":28,"total":228}]})",
         {u"2×100 228"}, {u"114"}},
        {"taxed line price, elegant", &brand, &elegant,
         R"({"tax_total":28,"items":[{"name":"A","quantity":2,"unit_price":100,"tax_rate":14,"tax_amount":28,"total":228}]})",
         {u"2 100 228"}, {u"114"}},
    };
    for (const Case &c : cases) {
        const json::object map = invoice(c.extra);
        const QString text = seenLines(receipt(*c.brand, map, *c.options));
        for (const char16_t *wanted : c.shown)
            EXPECT_TRUE(text.contains(QString::fromUtf16(wanted)))
                << c.name << ": " << QString::fromUtf16(wanted).toStdString() << "\n" << text.toStdString();
        for (const char16_t *unwanted : c.absent)
            EXPECT_FALSE(text.contains(QString::fromUtf16(unwanted)))
                << c.name << ": " << QString::fromUtf16(unwanted).toStdString() << "\n" << text.toStdString();
        if (QByteArray(c.name) == "cancelled") {
            EXPECT_EQ(text.count(QStringLiteral("VOID — not valid")), 2);
        }
    }
}

// The designer's sample sale, on the receipt and on A4 alike: each item's own price, and the
// money per method as its payments hold it.
TEST(ReceiptPdf, TheSampleSalePrintsItsOwnFiguresOnBothPapers)
{
    const PdfBrand brand = receiptBrandOf();
    const json::object sample = sampleInvoice(brand.session(), false, QDateTime(QDate(2026, 2, 3), QTime(18, 5)));
    FakeClock clock;
    const InvoicePrintData data(sample, &clock);
    const QString onReceipt = seenLines(receipt(brand, sample, design(ReceiptTemplate::classic)));
    const QString onA4 = seenLines(buildInvoiceA4(brand, data, english()));
    const QStringList both{"Total 1,450 EGP", "Paid 1,450", "Cash 450", "InstaPay 1,000"};
    for (const QString &wanted : both + QStringList{"1 × 750 750", "2 × 350 700", "Subtotal 1,450"})
        EXPECT_TRUE(onReceipt.contains(wanted)) << wanted.toStdString() << "\n" << onReceipt.toStdString();
    for (const QString &wanted : both + QStringList{"1 Denim shirt 1 750 0 0 750", "2 Cotton T-shirt 2 350 0 0 700"})
        EXPECT_TRUE(onA4.contains(wanted)) << wanted.toStdString() << "\n" << onA4.toStdString();
    for (const QString &text : {onReceipt, onA4})
        for (const char *unwanted : {"Change", "Due", "Credit balance"})
            EXPECT_FALSE(text.contains(QLatin1String(unwanted))) << unwanted << "\n" << text.toStdString();
}

// The elegant item titles sit over fixed shares of the width; a title wider than its share
// gets smaller instead of breaking mid-word, and stays on the titles' line.
TEST(ReceiptPdf, ElegantColumnTitlesStayWhole)
{
    const PdfBrand brand = receiptBrandOf();
    const json::object map = invoice();
    for (const int widthMm : {48, 72}) {
        const QByteArray pdf = receipt(brand, map, design(ReceiptTemplate::elegant), widthMm);
        EXPECT_TRUE(seenLines(pdf).contains(QStringLiteral("Item Quantity Price Total")))
            << widthMm << "\n" << seenLines(pdf).toStdString();
        const std::optional<QRectF> quantity = wordBox(pdf, QStringLiteral("Quantity"));
        const std::optional<QRectF> price = wordBox(pdf, QStringLiteral("Price"));
        ASSERT_TRUE(quantity && price) << widthMm;
        EXPECT_LT(quantity->right(), price->left()) << widthMm;
    }
}

TEST(ReceiptPdf, QrCarriesThePayloadOrTheLink)
{
    const PdfBrand brand = receiptBrandOf();
    const json::object map = invoice();
    const ReceiptOptions plain = design(ReceiptTemplate::classic);
    const ReceiptOptions linked = plain.withQr(QStringLiteral("https://nile.example/r"), QStringLiteral("Rate us"));
    EXPECT_EQ(PdfTools::zbar(PdfTools::render(receipt(brand, map, plain, 48), 203)),
              QStringList{QStringLiteral("QR-Code:TAVLINO:sale:S-1024")});
    const QByteArray withLink = receipt(brand, map, linked, 72);
    EXPECT_EQ(PdfTools::zbar(PdfTools::render(withLink, 203)), QStringList{QStringLiteral("QR-Code:https://nile.example/r")});
    EXPECT_TRUE(PdfTools::text(withLink).contains(QStringLiteral("Rate us")));

    // Offline: no code and no caption, whatever the design says.
    const json::object offline = invoice(R"({"created_offline":true})");
    const QByteArray none = receipt(brand, offline, linked, 72);
    EXPECT_TRUE(PdfTools::zbar(PdfTools::render(none, 203)).isEmpty());
    EXPECT_FALSE(PdfTools::text(none).contains(QStringLiteral("Rate us")));
}

TEST(ReceiptPdf, ArabicRunsRightToLeft)
{
    const PdfBrand brand = receiptBrandOf();
    const json::object map = invoice();
    const QByteArray pdf = receipt(brand, map, design(ReceiptTemplate::classic), 72, egyptian());
    const QString text = PdfTools::text(pdf);
    for (const char16_t *wanted : {u"فاتورة", u"الإجمالي", u"كاش", u"انستاباي", u"ج.م"})
        EXPECT_TRUE(text.contains(PdfTools::normalised(QString::fromUtf16(wanted)))) << QString::fromUtf16(wanted).toStdString();
    // The tax number keeps its groups in order; the amounts sit at the left edge.
    EXPECT_TRUE(text.contains(QStringLiteral("123-456-789"))) << text.toStdString();
    const std::optional<QRectF> subtotal = wordBox(pdf, QStringLiteral("1,450"));
    ASSERT_TRUE(subtotal);
    EXPECT_LT(subtotal->left(), PdfTools::pageSize(pdf).width() / 3);
    const QByteArray englishPdf = receipt(brand, map, design(ReceiptTemplate::classic), 72);
    EXPECT_GT(wordBox(englishPdf, QStringLiteral("1,450"))->left(), PdfTools::pageSize(pdf).width() / 2);
}

// The receipt and the A4 invoice are called what their file is: "invoice-<number>".
TEST(ReceiptPdf, TheDocumentIsTitledAsItsFileIsNamed)
{
    const PdfBrand brand = receiptBrandOf();
    const json::object map = invoice();
    FakeClock clock;
    const InvoicePrintData data(map, &clock);
    ASSERT_EQ(data.documentName(), QStringLiteral("invoice-S-1024"));
    EXPECT_EQ(PdfTools::title(receipt(brand, map, design(ReceiptTemplate::classic))), data.documentName());
    EXPECT_EQ(PdfTools::title(receipt(brand, map, design(ReceiptTemplate::classic), 58, egyptian())), data.documentName());
    EXPECT_EQ(PdfTools::title(buildInvoiceA4(brand, data, english())), data.documentName());
    EXPECT_EQ(PdfTools::title(buildInvoiceA4(brand, data, egyptian())), data.documentName());
}

TEST(ReceiptPdf, WidthWithoutRoomIsRefused)
{
    const PdfBrand brand = receiptBrandOf();
    const json::object map = invoice();
    for (const auto &[width, left] : {std::pair{3, 0.0}, std::pair{48, 30.0}, std::pair{0, 0.0}, std::pair{-10, 0.0}}) {
        FakeClock clock;
        EXPECT_THROW(buildReceiptPdf(brand, InvoicePrintData(map, &clock), english(), width, {.leftMm = left}),
                     ReceiptWidthError)
            << width << " " << left;
    }
}

// What the receipt printer gets is what Poppler draws of the same page.
TEST(ReceiptPdf, EscPosJobMatchesTheRendering)
{
    const PdfBrand brand = receiptBrandOf();
    const json::object map = invoice();
    const QByteArray pdf = receipt(brand, map, design(ReceiptTemplate::classic), 72);
    const QImage printed = EscPosDecoder::decode(EscPosEncoder::fromPdf(pdf, PaperSize::mm80, 72)).paper();
    const QImage drawn = PdfTools::render(pdf, 203);
    ASSERT_LE(std::abs(printed.height() - drawn.height()), 1);
    const int offset = (printed.width() - drawn.width()) / 2;
    qint64 same = 0, all = 0;
    for (int y = 0; y < std::min(printed.height(), drawn.height()); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            if (x + offset < 0 || x + offset >= printed.width())
                continue;
            ++all;
            same += dark(printed.pixel(x + offset, y)) == dark(drawn.pixel(x, y));
        }
    EXPECT_GE(double(same) / all, 0.95);
    QImage paper = printed.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(PdfTools::zbar(paper), QStringList{QStringLiteral("QR-Code:TAVLINO:sale:S-1024")});
}

// An item line and its figures as each design writes them (compact: quantity×price and total;
// the others: quantity, price and total).
struct FigureLine
{
    const char16_t *english;
    const char16_t *arabic;
    const char *map;
    QStringList compact;
    QStringList others;
};

const FigureLine kWeighed{u"Rice", u"أرز", R"({"quantity":0.375,"unit_price":40,"total":15})", {"0.375×40", "15"},
                          {"0.375", "40", "15"}};
const FigureLine kOil{u"Oil", u"زيت", R"({"quantity":1,"unit_price":35,"total":35})", {"1×35", "35"}, {"1", "35", "35"}};
const FigureLine kCheese{u"Cheese", u"جبنة", R"({"quantity":12.375,"unit_price":1234.56,"total":15277.68})",
                         {"12.375×1,234.56", "15,277.68"}, {"12.375", "1,234.56", "15,277.68"}};
const FigureLine kSaffron{u"Saffron", u"زعفران", R"({"quantity":0.125,"unit_price":9999.99,"total":1250})",
                          {"0.125×9,999.99", "1,250"}, {"0.125", "9,999.99", "1,250"}};

// A sale of `lines` whose total is `total`, as the receipt writes it.
json::object figuresSale(const std::vector<const FigureLine *> &lines, const QString &total, bool arabic)
{
    json::object map = invoice();
    json::array items;
    for (const FigureLine *line : lines) {
        json::object item = Json::parseObject(QByteArray(line->map));
        item["name"] = Json::jstr(QString::fromUtf16(arabic ? line->arabic : line->english));
        items.push_back(std::move(item));
    }
    map["items"] = std::move(items);
    const double amount = QString(total).remove(QLatin1Char(',')).toDouble();
    for (const char *key : {"subtotal", "total", "paid"})
        map[key] = amount;
    map["payments"] = json::array{json::object{{"method", "cash"}, {"amount", amount}}};
    return map;
}

// Runs of rows of the raster that hold a dark dot between `top` and `bottom` outside the columns
// `skipLeft` to `skipRight`, leaving out the thin rules.
int inkBands(const QImage &paper, int top, int bottom, int skipLeft, int skipRight)
{
    int bands = 0;
    int run = 0;
    const auto close = [&] {
        // A rule is two or three dots thick; the smallest digit drawn is twice that.
        bands += run >= 5 ? 1 : 0;
        run = 0;
    };
    for (int y = std::max(0, top); y < std::min(paper.height(), bottom); ++y) {
        bool ink = false;
        for (int x = 0; x < paper.width() && !ink; ++x)
            ink = (x < skipLeft || x > skipRight) && dark(paper.pixel(x, y));
        if (ink)
            ++run;
        else
            close();
    }
    close();
    return bands;
}

// No figure is broken across lines, on 58 and 80 mm paper, in either language. The text layer
// (Poppler's words, mupdf's lines) reads each figure whole, an item's figures on one line; the
// receipt printer's raster shows each item's figures on one line of dots beside its name. The
// weighed line keeps the receipt's size for its figures (the names give up the room); the
// widest figures may be made a little smaller, never broken.
TEST(ReceiptPdf, FiguresStayWholeOnTheirLine)
{
    const PdfBrand brand = receiptBrandOf();
    struct Sale
    {
        const char *name;
        std::vector<const FigureLine *> lines;
        QString total;
        double leastSize; // of a figure's, against the receipt's other amounts
    };
    const Sale sales[] = {{"weighed", {&kWeighed, &kOil}, QStringLiteral("50"), 1},
                          {"wide", {&kCheese, &kSaffron, &kWeighed}, QStringLiteral("16,542.68"), 0.8}};
    const std::pair<ReceiptTemplate, const char *> designs[] = {
        {ReceiptTemplate::compact, "compact"}, {ReceiptTemplate::elegant, "elegant"}, {ReceiptTemplate::classic, "classic"}};
    for (const Sale &sale : sales)
        for (const auto &[value, name] : designs)
            for (const PaperSize paper : {PaperSize::mm58, PaperSize::mm80})
                for (const auto &[texts, language] : {std::pair{&english(), "en"}, std::pair{&egyptian(), "ar"}}) {
                    const int widthMm = PaperSizes::printWidthMm(paper);
                    const bool arabic = texts == &egyptian();
                    const QString picture = QStringLiteral("receipt_figures_%1_%2_%3mm_%4")
                                                .arg(QLatin1String(sale.name), QLatin1String(name))
                                                .arg(PaperSizes::paperWidthMm(paper))
                                                .arg(QLatin1String(language));
                    SCOPED_TRACE(picture.toStdString());
                    const QByteArray pdf = receipt(brand, figuresSale(sale.lines, sale.total, arabic), design(value), widthMm, *texts);
                    const QList<PdfTools::Word> words = PdfTools::words(pdf);
                    const auto find = [&words](const QString &said) {
                        return std::find_if(words.begin(), words.end(), [&](const PdfTools::Word &w) { return w.text == said; });
                    };
                    // The subtotal's amount, at the receipt's size.
                    const auto amount = find(sale.total);
                    ASSERT_NE(amount, words.end());
                    const QStringList mupdfLines = PdfTools::mupdfText(pdf).split(QLatin1Char('\n'));

                    std::vector<QRectF> names;
                    for (const FigureLine *line : sale.lines) {
                        // Poppler gives an Arabic word's letters as they stand on the page, from the left.
                        QString seen = PdfTools::normalised(QString::fromUtf16(arabic ? line->arabic : line->english));
                        if (arabic)
                            std::reverse(seen.begin(), seen.end());
                        const auto named = find(seen);
                        ASSERT_NE(named, words.end()) << seenLines(pdf).toStdString();
                        names.push_back(named->box);
                        std::optional<QRectF> first;
                        for (const QString &figure : value == ReceiptTemplate::compact ? line->compact : line->others) {
                            // A figure of the line, not the same digits elsewhere: beside its name, or
                            // on the classic line under it.
                            const auto found = std::find_if(words.begin(), words.end(), [&](const PdfTools::Word &w) {
                                return w.text == figure && w.box.top() < named->box.bottom() + amount->box.height()
                                       && w.box.bottom() > named->box.top();
                            });
                            if (found == words.end()) {
                                ADD_FAILURE() << figure.toStdString() << " broken\n" << seenLines(pdf).toStdString();
                                continue;
                            }
                            EXPECT_LE(found->box.height(), amount->box.height() + 0.5) << figure.toStdString();
                            EXPECT_GE(found->box.height(), sale.leastSize * amount->box.height() - 0.5) << figure.toStdString();
                            first = first.value_or(found->box);
                            EXPECT_NEAR(found->box.center().y(), first->center().y(), 1) << figure.toStdString();
                            const bool readByMupdf = std::any_of(mupdfLines.begin(), mupdfLines.end(),
                                                                 [&](const QString &seen) { return seen.contains(figure); });
                            EXPECT_TRUE(readByMupdf || !PdfTools::hasMupdf()) << figure.toStdString();
                        }
                    }

                    const QImage printed = EscPosDecoder::decode(EscPosEncoder::fromPdf(pdf, paper, widthMm)).paper();
                    receiptSaveRender(printed, picture);
                    if (value == ReceiptTemplate::classic)
                        continue; // its figures stand on a line of their own, under the name
                    const double dots = printed.width() / PdfTools::pageSize(pdf).width();
                    for (std::size_t i = 0; i < names.size(); ++i) {
                        // From halfway to the item above to halfway to the one below.
                        const double centre = names[i].center().y();
                        const double above = i > 0 ? names[i - 1].center().y() : 2 * centre - names[i + 1].center().y();
                        const double below = i + 1 < names.size() ? names[i + 1].center().y() : 2 * centre - above;
                        EXPECT_EQ(inkBands(printed, int((centre + above) / 2 * dots), int((centre + below) / 2 * dots),
                                           int((names[i].left() - 1) * dots), int((names[i].right() + 1) * dots)),
                                  1)
                            << "item " << i;
                    }
                }
}

// Renders of every design on both papers in both languages, for the eye.
TEST(ReceiptPdf, RendersForReview)
{
    QImage logo(120, 60, QImage::Format_RGB32);
    logo.fill(QColor(0x13, 0x92, 0x8C));
    const PdfBrand brand = receiptBrandOf(json::object{{"receipt_header", "Welcome {customer}"},
                                                {"receipt_footer", "Thank you {customer}, visit us again"},
                                                {"return_policy", "Returns within 14 days with this receipt"}},
                                   logo);
    const json::object map = invoice(R"({"discount_total":20,"paid":1500,"change":70})");
    const std::pair<ReceiptTemplate, const char *> designs[] = {
        {ReceiptTemplate::classic, "classic"}, {ReceiptTemplate::compact, "compact"}, {ReceiptTemplate::elegant, "elegant"}};
    for (const auto &[value, name] : designs)
        for (const auto &[widthMm, paper] : {std::pair{48, "58mm"}, std::pair{72, "80mm"}})
            for (const auto &[texts, language] : {std::pair{&english(), "en"}, std::pair{&egyptian(), "ar"}}) {
                const QByteArray pdf = receipt(brand, map, design(value), widthMm, *texts);
                ASSERT_EQ(PdfTools::pageCount(pdf), 1);
                receiptSaveRender(PdfTools::render(pdf, 203),
                           QStringLiteral("receipt_%1_%2_%3").arg(QLatin1String(name), QLatin1String(paper),
                                                                   QLatin1String(language)));
            }
}

} // namespace

TEST(ReceiptPdf, ElegantHeaderRuleTakesItsEightPoints)
{
    // The rule under the store's name stands in 4 + 8 + 4 points: the name and the address
    // keep that much between them.
    const QByteArray pdf = receipt(receiptBrandOf(), invoice(), design(ReceiptTemplate::elegant));
    const std::optional<QRectF> name = wordBox(pdf, QStringLiteral("Nile"));
    const std::optional<QRectF> address = wordBox(pdf, QStringLiteral("Tahrir"));
    ASSERT_TRUE(name && address);
    const double gap = address->top() - name->bottom();
    EXPECT_GE(gap, 15.0) << gap;
}
