/*
 * Checks stickers and staff badges by reading them back the way a scanner would. Labels are built
 * as PDF, rendered at printer resolution or passed through the TSPL and ESC/POS encoders and
 * decoded again; zbar then reads the code, and darkRuns and barsRow measure the bars in pixels.
 * The StickerFit tests hold the forecast of what fits against what is drawn and scanned, so the
 * layout and the forecast have to change together. Many tests also save their renders under the
 * build folder for looking at.
 */
#include "core/printing/barcodes.h"
#include "core/printing/escpos_encoder.h"
#include "core/printing/label_settings.h"
#include "core/printing/pdf_brand.h"
#include "core/printing/pdf_raster.h"
#include "core/printing/print_settings.h"
#include "core/printing/sticker_fit.h"
#include "core/printing/templates/label_pdf.h"
#include "core/printing/templates/label_pdf_p.h"
#include "core/printing/tspl_encoder.h"
#include "support/await_task.h"
#include "support/escpos_decoder.h"
#include "support/pdf_tools.h"
#include "support/tspl_decoder.h"

// Has to stand before the ZXing include, since a macro only affects a header read after it. With
// it the library hands out result text as UTF-8 std::string instead of wide strings.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QDir>

#include <gtest/gtest.h>

using namespace Pdf;

namespace {

// 8 dots a millimetre, as label printers print.
constexpr double kLabelDpi = 203.2;

// The cache supplies the theme and the mark; the brand is then put together again with them, so
// that a test can bring its own logo without a store that has one. By default there is no logo.
PdfBrand brandOf(const QString &store, std::optional<QImage> logo = std::nullopt)
{
    const Session session(json::object{{"tenant", json::object{{"name", Json::jstr(store)}}}});
    const PdfBrand made = TestSupport::await(PdfBrandCache().brandFor(session));
    return PdfBrand(made.theme(), std::move(logo), session, made.mark());
}

// The price is fixed at 12.5, which is the figure the tests look for in the text.
LabelItem item(const QString &name, const QString &barcode, int copies = 1, std::optional<QString> sku = std::nullopt)
{
    return LabelItem{name, barcode, 12.5, std::move(sku), copies};
}

QByteArray stickers(const PdfBrand &brand, const std::vector<LabelItem> &items, const LabelSettings &settings,
                    const QString &currency = QStringLiteral("EGP"))
{
    return buildLabelsPdf(brand, items, currency, settings);
}

// A file of the same name is replaced, so callers put what varies, such as template and language,
// into the name.
void saveRender(const QImage &image, const QString &name)
{
    const QString folder = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/printing");
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The dark runs of one pixel row, as (start, width) in pixels.
std::vector<std::pair<int, int>> darkRuns(const QImage &image, int y)
{
    std::vector<std::pair<int, int>> runs;
    // No step in the loop header: a light pixel moves x by one, and a dark run moves it to the
    // run's end. Dark pixels 3, 4 and 5 give the pair (3, 3).
    for (int x = 0; x < image.width();) {
        if (qGray(image.pixel(x, y)) >= 128) {
            ++x;
            continue;
        }
        int end = x;
        // `end` is one past the last dark pixel. The width check closes a run that touches the
        // right edge.
        while (end < image.width() && qGray(image.pixel(end, y)) < 128)
            ++end;
        runs.emplace_back(x, end - x);
        x = end;
    }
    return runs;
}

// A pixel row through the middle of the bars: the tallest band of rows with many dark runs.
// The digits under the bars make a shorter band of their own, which must not pull the row
// out of the bars.
int barsRow(const QImage &image)
{
    // Stays -1 when no band of bars is found; callers check for this before they use the row.
    int best = -1;
    int bestHeight = 0;
    int start = -1;
    // Runs one step past the last row, so that a band reaching the bottom edge is still closed and
    // measured.
    for (int y = 0; y <= image.height(); ++y) {
        // The bound is tested first, which keeps darkRuns off the row beyond the image. An EAN-13
        // has 30 bars and a Code 128 of six characters has 28, so 20 runs is a threshold both
        // pass.
        const bool busy = y < image.height() && darkRuns(image, y).size() >= 20;
        if (busy && start < 0)
            start = y;
        if (!busy && start >= 0) {
            // Strictly greater, so of two bands of equal height the upper one is kept.
            if (y - start > bestHeight) {
                bestHeight = y - start;
                // Here y is the first row after the band, so the last one is y - 1: a band of rows
                // 40 to 99 gives (40 + 100 - 1) / 2 = 69.
                best = (start + y - 1) / 2;
            }
            start = -1;
        }
    }
    return best;
}

} // namespace

TEST(LabelPdf, CopiesExpandInOrder)
{
    const PdfBrand brand = brandOf(QStringLiteral("Nile Mart"));
    // The copies 2, 1 and 0 should make three pages, with the copies of one item next to each
    // other and nothing for the item with 0.
    const QByteArray pdf = stickers(brand,
                                    {item(QStringLiteral("Apple juice"), QStringLiteral("622300000001"), 2),
                                     item(QStringLiteral("Banana cake"), QStringLiteral("622300000002"), 1),
                                     item(QStringLiteral("Cherry jam"), QStringLiteral("622300000003"), 0)},
                                    {});
    ASSERT_EQ(PdfTools::pageCount(pdf), 3);
    const char *expected[] = {"Apple juice", "Apple juice", "Banana cake"};
    // PdfTools counts pages from 1, hence the -1 in the index of the expected names.
    for (int page = 1; page <= 3; ++page) {
        const QString text = PdfTools::text(pdf, page);
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected[page - 1]))) << page << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Cherry"))) << page;
        // Default settings mean a 50 × 30 mm sticker: 50 × 72 / 25.4 = 141.732 points wide and
        // 85.039 high.
        EXPECT_NEAR(PdfTools::pageSize(pdf, page).width(), 141.732, 0.001);
        EXPECT_NEAR(PdfTools::pageSize(pdf, page).height(), 85.039, 0.001);
    }
    // A request whose only line has 0 copies counts as no pages, and not as one blank sticker.
    EXPECT_EQ(PdfTools::pageCount(stickers(brand, {item(QStringLiteral("Cherry jam"), QStringLiteral("1"), 0)}, {})), 0);
}

TEST(LabelPdf, BarsSitOnWholePrinterDots)
{
    struct Case
    {
        int widthMm;
        int heightMm;
        // The width of the narrowest bar in printer dots that the layout should choose for this
        // size.
        int moduleDots;
        int quietModules;
    };
    // 50 × 30: (95 + 20) × 3 / 8 = 43.125 mm fits 47 − 1.5; 40 × 25: 43.125 does not fit 35.5,
    // so 2 dots and 28.75 mm.
    const Case cases[] = {{50, 30, 3, 10}, {40, 25, 2, 10}};
    const PdfBrand brand = brandOf(QStringLiteral("Nile Mart"));
    std::vector<double> codeHeights;
    for (const Case &c : cases) {
        const QByteArray pdf = stickers(brand, {item(QStringLiteral("Tea"), QStringLiteral("6223000000014"))},
                                        {.widthMm = c.widthMm, .heightMm = c.heightMm});
        const QImage page = PdfTools::render(pdf, kLabelDpi);
        // At 203.2 dpi one pixel is one printer dot, so the 50 × 30 sticker is exactly 400 × 240
        // pixels.
        ASSERT_EQ(page.size(), QSize(c.widthMm * 8, c.heightMm * 8));
        const int y = barsRow(page);
        ASSERT_GE(y, 0) << c.widthMm;
        // An edge that falls between two dots is smoothed into grey by the renderer, so a row of
        // pure black and white shows that each edge sits on a dot.
        for (int x = 0; x < page.width(); ++x) {
            const int grey = qGray(page.pixel(x, y));
            ASSERT_TRUE(grey == 0 || grey == 255) << "grey " << grey << " at dot " << x << ": an edge between dots";
        }
        const auto runs = darkRuns(page, y);
        // Bars are one or more modules wide, so each width is a multiple: at 3 dots a module, 3,
        // 6, 9 or 12.
        for (const auto &[start, width] : runs)
            EXPECT_EQ(width % c.moduleDots, 0) << "bar at " << start << " is " << width << " dots";
        const int firstBar = runs.front().first;
        // From the start of the first bar to the end of the last, without quiet zones: 95 × 3 =
        // 285 dots on the large sticker and 95 × 2 = 190 on the small one.
        const int span = runs.back().first + runs.back().second - firstBar;
        EXPECT_EQ(span, 95 * c.moduleDots);
        // The box is the bars and a quiet zone each side, centred in the sticker's inner width.
        const double boxDots = (95 + 2 * c.quietModules) * c.moduleDots;
        // The inner width leaves 12 dots, 1.5 mm, on each side: from 12 to 388 on a 400-dot
        // sticker, with its centre at 200.
        const double innerCentre = (12 + (c.widthMm * 8 - 12)) / 2.0;
        // Half a dot is allowed because centring can ask for half dots: 345 dots around 200 would
        // start at 27.5, and the bars must still start on a whole dot.
        EXPECT_NEAR(firstBar - c.quietModules * c.moduleDots + boxDots / 2, innerCentre, 0.5);
        EXPECT_EQ(PdfTools::zbar(page), QStringList{QStringLiteral("EAN-13:6223000000014")});

        // Collects the height of the digits under the bars, one value per sticker size, for the
        // comparison after the loop.
        for (const PdfTools::Word &word : PdfTools::words(pdf))
            if (word.text == QLatin1String("6223000000014"))
                codeHeights.push_back(word.box.height());
    }
    // Shows that the digits were found once on each sticker, before both values are indexed.
    ASSERT_EQ(codeHeights.size(), 2u);
    EXPECT_NEAR(codeHeights[1] / codeHeights[0], 25.0 / 30.0, 0.005) << "text sizes follow the sticker's height";
}

TEST(LabelPdf, SymbologyFollowsTheCode)
{
    struct Case
    {
        const char *barcode;
        const char *decoded;
    };
    // Twelve digits become an EAN-13 with the check digit added: the digits weighted 1 and 3 in
    // turn sum to 26, so it is 4. Thirteen digits ending in 7 fail that check and go to Code 128
    // unchanged, as does text with letters.
    const Case cases[] = {
        {"622300000001", "EAN-13:6223000000014"},
        {"6223000000017", "CODE-128:6223000000017"},
        {"ABC-123", "CODE-128:ABC-123"},
    };
    const PdfBrand brand = brandOf(QStringLiteral("Nile Mart"));
    for (const Case &c : cases) {
        const QString code = QString::fromLatin1(c.barcode);
        const QByteArray pdf = stickers(brand, {item(QStringLiteral("Tea"), code)}, {});
        // The decoded name carries the symbology as well as the content, so the right digits in
        // the wrong kind of code still fail.
        EXPECT_EQ(PdfTools::zbar(PdfTools::render(pdf, kLabelDpi)), QStringList{QString::fromLatin1(c.decoded)}) << c.barcode;
        const QString text = PdfTools::text(pdf);
        EXPECT_TRUE(text.contains(code)) << c.barcode << ": the code under the bars is the one given";
        // Matters for the 12-digit code alone: the bars carry the added 4, but the text shows only
        // what was given. For other lengths the first half is false and the check passes.
        EXPECT_FALSE(code.size() == 12 && text.contains(code + QLatin1Char('4'))) << "the check digit is not written";
    }
    // A code no symbology here can carry still prints its sticker, without bars.
    const QByteArray unreadable = stickers(brand, {item(QStringLiteral("Tea"), QStringLiteral("قلم"))}, {});
    EXPECT_EQ(PdfTools::pageCount(unreadable), 1);
    EXPECT_TRUE(PdfTools::zbar(PdfTools::render(unreadable, kLabelDpi)).isEmpty());
}

TEST(LabelPdf, TemplatesWithTheirSwitches)
{
    const PdfBrand brand = brandOf(QStringLiteral("Nile Mart"));
    struct Case
    {
        const char *name;
        LabelSettings layout;
        std::optional<QString> sku;
        QStringList present;
        QStringList absent;
        // The number of rows the layout builds, which also catches a row kept or lost that the
        // text search would not show.
        std::size_t lines;
    };
    const QString store = QStringLiteral("Nile Mart");
    const QString name = QStringLiteral("Green tea");
    const QString price = QStringLiteral("12.5 EGP");
    const QString sku = QStringLiteral("#P-9");
    // The standard template has 6 rows with or without the SKU and 5 once price and SKU are both
    // missing, so the two share the bottom row. A switch that is on prints nothing if the item has
    // no SKU, and a SKU prints nothing while its switch is off.
    const Case cases[] = {
        {"standard", {}, QStringLiteral("P-9"), {store, name, price}, {sku}, 6},
        {"standard with SKU", {.showSku = true}, QStringLiteral("P-9"), {store, name, price, sku}, {}, 6},
        {"standard without store and name", {.showStore = false, .showName = false}, std::nullopt, {price}, {store, name}, 4},
        {"standard without price and SKU has no bottom row", {.showPrice = false, .showSku = true}, std::nullopt, {store, name},
         {price}, 5},
        {"big price", {.template_ = LabelTemplate::price, .showSku = true}, QStringLiteral("P-9"), {store, name, price, sku}, {}, 6},
        {"big price, switches off", {.template_ = LabelTemplate::price, .showStore = false, .showName = false, .showPrice = false},
         std::nullopt, {}, {store, name, price}, 2},
        {"minimal", {.template_ = LabelTemplate::minimal}, std::nullopt, {name, price}, {store}, 3},
        {"minimal, name only", {.template_ = LabelTemplate::minimal, .showPrice = false}, std::nullopt, {name}, {price}, 3},
        {"minimal, nothing", {.template_ = LabelTemplate::minimal, .showName = false, .showPrice = false}, QStringLiteral("P-9"),
         {}, {name, price, sku}, 2},
    };
    for (const Case &c : cases) {
        const LabelItem sticker = item(name, QStringLiteral("622300000001"), 1, c.sku);
        // Asks the layout directly, while the text below comes from the finished PDF of the same
        // sticker.
        EXPECT_EQ(LabelPdf::lines(brand, sticker, QStringLiteral("EGP"), c.layout, 0).size(), c.lines) << c.name;
        const QString text = PdfTools::text(stickers(brand, {sticker}, c.layout));
        for (const QString &expected : c.present)
            EXPECT_TRUE(text.contains(expected)) << c.name << ": " << expected.toStdString() << " in\n" << text.toStdString();
        for (const QString &unexpected : c.absent)
            EXPECT_FALSE(text.contains(unexpected)) << c.name << ": " << unexpected.toStdString();
    }
}

TEST(LabelPdf, NamesRunInTheirOwnDirectionAndAreCut)
{
    const PdfBrand brand = brandOf(QStringLiteral("سوبر ماركت النور"));
    // Written right to left, the Latin word of an Arabic name ends up at the left.
    const QByteArray arabic = stickers(brand, {item(QStringLiteral("قلم Pilot"), QStringLiteral("622300000001"))}, {},
                                       QStringLiteral("ج.م"));
    // Stays -1 if the word is not found, which the ASSERT_GE after the loop catches.
    double pilotRight = -1;
    double arabicLeft = 1e9;
    for (const PdfTools::Word &word : PdfTools::words(arabic)) {
        if (word.text == QLatin1String("Pilot"))
            pilotRight = word.box.right();
        else if (word.text == QStringLiteral("ق"))
            arabicLeft = std::min(arabicLeft, word.box.left());
    }
    ASSERT_GE(pilotRight, 0);
    // The name starts with its Arabic word at the right, so the Latin word that follows has to end
    // to the left of the first Arabic letter.
    EXPECT_LT(pilotRight, arabicLeft);
    EXPECT_TRUE(PdfTools::text(arabic).contains(QStringLiteral("12.5"))) << "digits beside Arabic read back";

    const QString longName = QStringLiteral("Ballpoint pen blue extra fine tip for office and school use");
    const QByteArray latin = stickers(brand, {item(longName, QStringLiteral("622300000001"))}, {});
    const QString text = PdfTools::text(latin);
    EXPECT_TRUE(text.contains(QStringLiteral("Ballpoint pen")));
    EXPECT_FALSE(text.contains(QStringLiteral("school"))) << "the rest of a long name is cut";
    // No word may pass the right margin: 50 - 1.5 = 48.5 mm is about 137.5 points, plus half a
    // point of tolerance.
    for (const PdfTools::Word &word : PdfTools::words(latin))
        EXPECT_LE(word.box.right(), mm(50) - mm(1.5) + 0.5) << word.text.toStdString();
}

TEST(LabelPdf, RendersOfEachTemplate)
{
    const struct
    {
        const char *language;
        QString store;
        QString name;
        QString currency;
    } languages[] = {{"en", QStringLiteral("Nile Mart"), QStringLiteral("Green tea 100 bags"), QStringLiteral("EGP")},
                     {"ar", QStringLiteral("سوبر ماركت النور"), QStringLiteral("شاي أخضر 100 فتلة"), QStringLiteral("ج.م")}};
    // The first part of each pair only names the saved picture and the failure message.
    const std::pair<const char *, LabelTemplate> templates[] = {
        {"standard", LabelTemplate::standard}, {"price", LabelTemplate::price}, {"minimal", LabelTemplate::minimal}};
    for (const auto &language : languages)
        for (const auto &[key, labelTemplate] : templates) {
            const QByteArray pdf = stickers(brandOf(language.store),
                                            {item(language.name, QStringLiteral("622300000001"), 1, QStringLiteral("GT-100"))},
                                            {.template_ = labelTemplate, .showSku = true}, language.currency);
            // Twice the printer's resolution gives a clearer picture, and edges on whole dots stay
            // on whole pixels: a module of 3 dots becomes 6 pixels.
            const QImage page = PdfTools::render(pdf, 2 * kLabelDpi);
            // Scanning each picture also shows that neither the template nor the Arabic text
            // around the bars gets in the way of the code.
            EXPECT_EQ(PdfTools::zbar(page), QStringList{QStringLiteral("EAN-13:6223000000014")}) << key << " " << language.language;
            saveRender(page, QStringLiteral("sticker_%1_%2").arg(QLatin1String(key), QLatin1String(language.language)));
        }
}

// What a label printer is sent: each sticker rasterised at its dots and read back from the
// job by a reader of the command language, then by zbar.
TEST(LabelPdf, EachStickerReadsBackFromTheLabelPrinterJob)
{
    const struct
    {
        const char *language;
        QString store;
        QString name;
        QString currency;
    } languages[] = {{"en", QStringLiteral("Nile Mart"), QStringLiteral("Green tea"), QStringLiteral("EGP")},
                     {"ar", QStringLiteral("سوبر ماركت النور"), QStringLiteral("شاي أخضر"), QStringLiteral("ج.م")}};
    struct Case
    {
        LabelTemplate labelTemplate;
        int widthMm;
        int heightMm;
        // Dots a module: 3 on the 50 mm stickers, but 2 on the 40 mm one, where 3 would not fit.
        int moduleDots;
    };
    const Case cases[] = {{LabelTemplate::standard, 50, 30, 3}, {LabelTemplate::price, 50, 30, 3},
                          {LabelTemplate::minimal, 40, 25, 2}};
    // The reference is built once, in modules, from the same 12 digits the stickers carry. Each
    // bar has an offset and a width, which are multiplied by the dots a module further down.
    const std::optional<Barcodes::Pattern> pattern = Barcodes::linear(QStringLiteral("622300000001"));
    ASSERT_TRUE(pattern);
    for (const auto &language : languages)
        for (const Case &c : cases) {
            // Starts from the default settings and overrides only the fields given here.
            const LabelSettings settings = LabelSettings().copyWith(
                {.template_ = c.labelTemplate, .widthMm = c.widthMm, .heightMm = c.heightMm, .showSku = true});
            const QByteArray pdf = buildLabelsPdf(
                brandOf(language.store),
                {item(language.name, QStringLiteral("622300000001"), 2, QStringLiteral("GT-100"))}, language.currency,
                settings);
            // A full round trip: the PDF is turned into printer commands, and the decoder rebuilds
            // one image for each sticker from those commands alone. What is checked is therefore
            // what the printer is sent and not the PDF.
            const QList<TsplDecoder::Label> labels = TsplDecoder::decode(TsplEncoder::fromPdf(pdf, settings));
            // Two copies arrive as two separate labels in the job, and both are checked.
            ASSERT_EQ(labels.size(), 2) << language.language;
            for (const TsplDecoder::Label &label : labels) {
                const QString where = QStringLiteral("%1 %2×%3").arg(QLatin1String(language.language)).arg(c.widthMm).arg(c.heightMm);
                EXPECT_EQ(label.image.size(), QSize(c.widthMm * 8, c.heightMm * 8)) << where.toStdString();
                EXPECT_EQ(PdfTools::zbar(label.image), QStringList{QStringLiteral("EAN-13:6223000000014")}) << where.toStdString();
                // Every dot row through the bars holds the pattern exactly: each edge on a
                // whole dot, each bar its modules wide.
                const int y = barsRow(label.image);
                ASSERT_GE(y, 0) << where.toStdString();
                const auto runs = darkRuns(label.image, y);
                // An equal count is needed before the loop indexes the pattern by run.
                ASSERT_EQ(runs.size(), pattern->bars.size()) << where.toStdString();
                // Offsets are measured from the first bar, which takes the quiet zone and the
                // centring out of the comparison.
                const int first = runs.front().first;
                for (std::size_t i = 0; i < runs.size(); ++i) {
                    // The code opens with two bars of one module and a gap of one between them, so
                    // at 3 dots the second bar starts 2 × 3 = 6 dots after the first.
                    EXPECT_EQ(runs[i].first - first, pattern->bars[i].offset * c.moduleDots) << where.toStdString() << " bar " << i;
                    EXPECT_EQ(runs[i].second, pattern->bars[i].width * c.moduleDots) << where.toStdString() << " bar " << i;
                }
            }
        }
}

// Sticker sizes (those offered, and 40 × 20 besides) against codes of every length a shop
// prints. A code whose bars and quiet zones fit the sticker at the narrowest module and quiet
// zone is drawn as ever and read back by zbar from what each printer is sent: the label
// printer's TSPL at 8 dots a millimetre, the receipt printer's ESC/POS at 203 dpi, and a 300-dpi
// head given the same rasteriser's page. Every other code is reported, with the narrowest size
// offered that takes it.
TEST(StickerFit, CodesThatFitScanAndTheRestAreReported)
{
    // Letters only, so the Code 128 length does not hang on the encoder's choice of code sets:
    // 11 modules a letter, 35 for start, check and stop.
    const QString ean = QStringLiteral("6223000000014");
    const QString c6 = QStringLiteral("ABCDEF");
    const QString c8 = QStringLiteral("ABCDEFGH");
    const QString c10 = QStringLiteral("ABCDEFGHKM");
    const QString c15 = QStringLiteral("ABCDEFGHKMNPRST");
    const QString c20 = QStringLiteral("ABCDEFGHKMNPRSTUVWXY");
    // The module counts the size table rests on: 8 letters make 8 × 11 + 35 = 123 and 15 make 200,
    // while an EAN-13 is 95 whatever its digits.
    const std::pair<QString, int> lengths[] = {{ean, 95}, {c6, 101}, {c8, 123}, {c10, 145}, {c15, 200}, {c20, 255}};
    for (const auto &[code, modules] : lengths) {
        const std::optional<Barcodes::Pattern> pattern = Barcodes::linear(code);
        ASSERT_TRUE(pattern) << code.toStdString();
        // Checked before the table is used, since a change in the encoding would make its widths
        // wrong without saying why.
        ASSERT_EQ(pattern->modules, modules) << code.toStdString();
    }

    struct Case
    {
        int widthMm;
        int heightMm;
        QString code;
        // Printer dots a module as the layout draws it; 0: the code does not fit.
        int moduleDots;
        // The narrowest offered size that takes the code, or empty when none does. Fifteen letters
        // need (200 + 12) / 4 = 53 mm, too much for the 47 of a 50 mm sticker but within the 55 of
        // a 58 mm one. Twenty need 66.75 mm, more than even 60 mm stock has.
        std::optional<StickerSize> larger;
    };
    // A box at 2 dots and 6-module quiet zones is (n + 12) / 4 mm, against the room W − 3 mm.
    const Case cases[] = {
        {50, 30, ean, 3, {}},
        {50, 30, c6, 3, {}},
        {50, 30, c10, 2, {}},
        {50, 30, c15, 0, StickerSize{58, 40}},
        {50, 30, c20, 0, {}},
        {40, 25, ean, 2, {}},
        {40, 25, c8, 2, {}},
        {40, 25, c10, 0, StickerSize{50, 30}},
        {40, 25, c15, 0, StickerSize{58, 40}},
        // 8 letters on 38 mm: 33.75 mm with 6-module quiet zones in 35 mm, where 10-module ones
        // would take 35.75.
        {38, 25, ean, 2, {}},
        {38, 25, c6, 2, {}},
        {38, 25, c8, 2, {}},
        {38, 25, c10, 0, StickerSize{50, 30}},
        {38, 25, c15, 0, StickerSize{58, 40}},
        {40, 20, ean, 2, {}},
        {40, 20, c10, 0, StickerSize{50, 30}},
        {40, 20, c15, 0, StickerSize{58, 40}},
        {58, 40, c15, 2, {}},
        {58, 40, c20, 0, {}},
        {60, 40, c15, 2, {}},
        {60, 40, c20, 0, {}},
    };
    const PdfBrand brand = brandOf(QStringLiteral("Nile Mart"));
    for (const Case &c : cases) {
        const QString where = QStringLiteral("%1×%2 %3").arg(c.widthMm).arg(c.heightMm).arg(c.code);
        const LabelSettings settings{.widthMm = c.widthMm, .heightMm = c.heightMm};
        // The second item is an EAN-13, which needs 26.75 mm and fits each width in the table, so
        // the report must name the first item alone or nothing at all.
        const std::vector<LabelItem> items{item(QStringLiteral("Tea"), c.code, 1), item(QStringLiteral("Cup"), ean, 2)};
        const StickerFit::Report report = StickerFit::check(items, settings, 0);
        EXPECT_EQ(report.size, (StickerSize{c.widthMm, c.heightMm})) << where.toStdString();
        // For a code that does not fit, the single-code answer and the report have to agree, and
        // nothing is drawn or scanned.
        if (c.moduleDots == 0) {
            EXPECT_FALSE(StickerFit::fits(c.code, c.widthMm, 0)) << where.toStdString();
            EXPECT_EQ(report.misfits, (std::vector<StickerFit::Misfit>{{QStringLiteral("Tea"), c.code}}))
                << where.toStdString();
            // Printed from the widths alone: the suggestion must be a size where the code and the
            // other item both fit.
            EXPECT_EQ(report.larger, c.larger) << where.toStdString();
            continue;
        }
        EXPECT_TRUE(StickerFit::fits(c.code, c.widthMm, 0)) << where.toStdString();
        EXPECT_TRUE(report.allFit()) << where.toStdString();

        // The form in which zbar reports a code: symbology, colon, content.
        const QString expected
            = QStringLiteral("%1:%2").arg(c.code == ean ? QStringLiteral("EAN-13") : QStringLiteral("CODE-128"), c.code);
        // Only the code under test is printed, in one copy, so one label is expected from each
        // path.
        const QByteArray pdf = stickers(brand, {item(QStringLiteral("Tea"), c.code)}, settings);
        const QList<TsplDecoder::Label> labels = TsplDecoder::decode(TsplEncoder::fromPdf(pdf, settings));
        ASSERT_EQ(labels.size(), 1) << where.toStdString();
        const QImage dots = labels.first().image;
        EXPECT_EQ(PdfTools::zbar(dots), QStringList{expected}) << where.toStdString() << ": label printer";
        saveRender(dots, QStringLiteral("sticker_fit_%1x%2_%3").arg(c.widthMm).arg(c.heightMm).arg(c.code));
        // Drawn as ever: every bar a whole number of modules of the width the layout picks.
        const int y = barsRow(dots);
        ASSERT_GE(y, 0) << where.toStdString();
        const auto runs = darkRuns(dots, y);
        for (const auto &[start, width] : runs)
            EXPECT_EQ(width % c.moduleDots, 0) << where.toStdString() << ": bar at " << start << " is " << width << " dots";
        const std::optional<Barcodes::Pattern> pattern = Barcodes::linear(c.code);
        // The whole code from first to last bar: 10 letters at 2 dots take 145 × 2 = 290 dots.
        // Together with the multiples above, this rules out a code drawn at another module width.
        EXPECT_EQ(runs.back().first + runs.back().second - runs.front().first, pattern->modules * c.moduleDots)
            << where.toStdString();

        // The same PDF sent to a receipt printer, which needs the sticker's width in millimetres
        // and should get one raster for one sticker.
        const EscPosDecoder::Print receipt = EscPosDecoder::decode(EscPosEncoder::fromStickerPdf(pdf, c.widthMm));
        ASSERT_EQ(receipt.rasters.size(), 1) << where.toStdString();
        EXPECT_EQ(PdfTools::zbar(receipt.rasters.first()), QStringList{expected}) << where.toStdString() << ": receipt printer";

        // PdfRaster counts pages from 0. At 300 dpi a module of 0.25 mm is about 2.95 pixels, so
        // edges miss whole pixels here; the plain threshold makes each pixel black or white
        // without a dither pattern, and the code still has to scan.
        const QImage head = PdfRaster(pdf).render(0, 300).convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
        EXPECT_EQ(PdfTools::zbar(head), QStringList{expected}) << where.toStdString() << ": 300 dpi";
    }
}

// The room shrinks by the driver's left margin, the suggestion with it; a request names each
// sticker once and leaves out the lines that print nothing.
TEST(StickerFit, ReportFollowsThePathAndTheLines)
{
    const QString c15 = QStringLiteral("ABCDEFGHKMNPRST");
    // The driver is forced, so the left margin of the print settings comes into play.
    const LabelSettings large{.widthMm = 58, .heightMm = 40, .direct = LabelDirect::driver};
    // Without a margin the code fits: 53 mm of box in 58 - 3 = 55 mm of room.
    EXPECT_TRUE(StickerFit::fits(c15, 58, 0));
    // 53 mm of box: 55 mm of room on a label printer, 52 through a driver with a 3 mm margin.
    PrintSettings receipt;
    receipt.leftMm = 3;
    // Settles how the stickers travel before the fit is checked, because the answer depends on it:
    // the path carries the margin to subtract and the settings to use.
    const StickerFit::Path driver = StickerFit::pathOf(large, receipt);
    EXPECT_FALSE(driver.direct);
    EXPECT_EQ(driver.leftMm, 3);
    // Two lines of the same shirt should give one misfit, and the scarf none because it has 0
    // copies. The socks carry a different code of the same length, so they are listed on their
    // own, in the order of the request.
    const std::vector<LabelItem> items{item(QStringLiteral("Shirt"), c15, 2), item(QStringLiteral("Shirt"), c15, 1),
                                       item(QStringLiteral("Scarf"), c15 + QLatin1Char('Z'), 0),
                                       item(QStringLiteral("Socks"), QStringLiteral("ABCDEFGHKMNPRSU"), 1)};
    const StickerFit::Report report = StickerFit::check(items, driver.settings, driver.leftMm);
    EXPECT_EQ(report.misfits, (std::vector<StickerFit::Misfit>{{QStringLiteral("Shirt"), c15},
                                                               {QStringLiteral("Socks"), QStringLiteral("ABCDEFGHKMNPRSU")}}));
    // With the 3 mm margin 58 mm stock has 52 mm of room, so the suggestion moves up to 60 - 3 - 3
    // = 54 mm, which holds the 53.
    EXPECT_EQ(report.larger, (StickerSize{60, 40}));

    // A label printer's name sends the same stickers past the driver, from the sticker's edge.
    receipt.printerName = QStringLiteral("XP-365B");
    // With the automatic choice, the printer's name decides between the driver and direct
    // printing.
    const StickerFit::Path direct = StickerFit::pathOf(large.copyWith({.direct = LabelDirect::auto_}), receipt);
    EXPECT_TRUE(direct.direct);
    // The automatic choice is replaced by the one made, so later steps read a settled value.
    EXPECT_EQ(direct.settings.direct, LabelDirect::tspl);
    // The 3 mm of the print settings does not count here, which is why the same code fits again on
    // the last line.
    EXPECT_EQ(direct.leftMm, 0);
    EXPECT_TRUE(StickerFit::check({item(QStringLiteral("Shirt"), c15)}, direct.settings, direct.leftMm).allFit());
}

TEST(BadgePdf, OneCardWithAQrCodeOfTheCode)
{
    const PdfBrand brand = brandOf(QStringLiteral("Nile Mart"));
    const QByteArray pdf = buildBadgePdf(brand, QStringLiteral("EMP-0042"), QStringLiteral("Cashier"), QStringLiteral("Mona Adel"));
    ASSERT_EQ(PdfTools::pageCount(pdf), 1);
    const QSizeF size = PdfTools::pageSize(pdf);
    // The card is 85.6 × 54 mm; mm turns millimetres into the points in which the page size is
    // given.
    EXPECT_NEAR(size.width(), mm(85.6), 0.001);
    EXPECT_NEAR(size.height(), mm(54), 0.001);

    const QImage page = PdfTools::render(pdf, 300);
    EXPECT_EQ(PdfTools::zbar(page), QStringList{QStringLiteral("QR-Code:EMP-0042")});
    // The reader below is told to expect one brightness byte a pixel, so the page is converted to
    // that layout first.
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    // ImageView only points at the pixels, so `grey` has to stay alive during the call. The row
    // length is passed along because Qt may pad rows beyond the image width.
    const ZXing::Result read = ZXing::ReadBarcode(
        ZXing::ImageView(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, int(grey.bytesPerLine())),
        ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    ASSERT_TRUE(read.isValid());
    // The second reader is used for this: zbar's result above gives type and content but not the
    // error correction level.
    EXPECT_EQ(read.ecLevel(), "L");
}

TEST(BadgePdf, LinesFollowWhatIsGiven)
{
    // A logo in one flat, pure red can be found in the render by its colour alone.
    const QImage red = [] {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    }();
    struct Case
    {
        const char *name;
        std::optional<QImage> logo;
        std::optional<QString> jobTitle;
    };
    const Case cases[] = {{"title, no logo", std::nullopt, QStringLiteral("Cashier")},
                          {"no title", std::nullopt, std::nullopt},
                          {"logo", red, QStringLiteral("Cashier")}};
    for (const Case &c : cases) {
        const QByteArray pdf
            = buildBadgePdf(brandOf(QStringLiteral("Nile Mart"), c.logo), QStringLiteral("EMP-0042"), c.jobTitle, QStringLiteral("Mona Adel"));
        QStringList lines;
        QRectF store;
        QList<PdfTools::Line> found = PdfTools::lines(pdf);
        // Sorted from top to bottom, so the comparison does not hang on the order in which the PDF
        // hands out its lines.
        std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.box.top() < b.box.top(); });
        for (const PdfTools::Line &line : found) {
            lines.append(line.words.join(QLatin1Char(' ')));
            // Remembers where the store's name sits, to compare it with the logo below.
            if (line.words.contains(QStringLiteral("Nile")))
                store = line.box;
        }
        // Store first, then the person, then the job title. Without a title the line is missing
        // altogether, with no empty one left in its place.
        QStringList expected{QStringLiteral("Nile Mart"), QStringLiteral("Mona Adel")};
        if (c.jobTitle)
            expected.append(*c.jobTitle);
        EXPECT_EQ(lines, expected) << c.name;

        // At 72 dpi a pixel is one point, so pixel rows compare directly with the text boxes.
        const QImage page = PdfTools::render(pdf, 72);
        // Ends as the lowest row with a red pixel, since y only grows, or stays -1 when the card
        // has no red at all.
        int logoBottom = -1;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixelColor(x, y) == QColor(Qt::red))
                    logoBottom = y;
        if (c.logo)
            EXPECT_LT(logoBottom, store.top()) << c.name << ": the logo comes first";
        else
            EXPECT_EQ(logoBottom, -1) << c.name << ": the store name comes first";
    }
}

TEST(BadgePdf, RendersInBothLanguages)
{
    const QByteArray english = buildBadgePdf(brandOf(QStringLiteral("Nile Mart")), QStringLiteral("EMP-0042"),
                                             QStringLiteral("Cashier"), QStringLiteral("Mona Adel"));
    const QByteArray arabic = buildBadgePdf(brandOf(QStringLiteral("سوبر ماركت النور")), QStringLiteral("EMP-0042"),
                                            QStringLiteral("كاشير"), QStringLiteral("منى عادل"));
    // Both cards are saved for looking at; in this test only the Arabic job title is checked by
    // code.
    saveRender(PdfTools::render(english, 300), QStringLiteral("badge_en"));
    saveRender(PdfTools::render(arabic, 300), QStringLiteral("badge_ar"));
    EXPECT_TRUE(PdfTools::text(arabic).contains(PdfTools::normalised(QStringLiteral("كاشير"))));
}
