#include "core/l10n/app_localizations.h"
#include "core/printing/invoice_print_data.h"
#include "core/printing/pdf_brand.h"
#include "core/printing/receipt_options.h"
#include "core/printing/templates/a4_report.h"
#include "core/printing/templates/invoice_a4.h"
#include "core/printing/templates/receipt_pdf.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/pdf_tools.h"
#include "support/test_pdf.h"
#include "support/widget_helpers.h"

#include <QPainter>
#include <QRegularExpression>

#include <map>

#include <gtest/gtest.h>

namespace {

// A store whose facts hold the letters that lost their text before: ر and ز before another
// letter, a word ending in ر before the next, ligatures in both scripts.
PdfBrand textLayerBrand(bool arabic)
{
    json::object tenant{{"name", arabic ? "سوبر ماركت النور" : "Office Supplies Mart"},
                        {"address", arabic ? "الفرع الرئيسي، شارع التحرير" : "12 Tahrir St, first floor"},
                        {"phone", "0223456789"},
                        {"tax_number", "123-456-789"}};
    const Session session(json::object{{"user", json::object{{"name", "Mona"}}}, {"tenant", std::move(tenant)}});
    return TestSupport::await(PdfBrandCache().brandFor(session));
}

json::object textLayerInvoice(bool arabic)
{
    const QString items = arabic ? QStringLiteral(R"([{"name":"قميص جينز أزرق","quantity":1,"unit_price":750,"total":750},
                                                     {"name":"لبن زبادي","quantity":2,"unit_price":35,"total":70}])")
                                 : QStringLiteral(R"([{"name":"Office coffee filter","quantity":1,"unit_price":750,"total":750},
                                                     {"name":"Affinity flask","quantity":2,"unit_price":35,"total":70}])");
    const QString contact = arabic ? QStringLiteral("كريم منصور") : QStringLiteral("Karim Mansour");
    return Json::parseObject(QStringLiteral(R"({"number":"S-1024","type":"sale","issued_at":"2026-02-03T18:05:00",
        "user":{"name":"Mona"},"contact":{"name":"%1","phone":"01011112222"},"items":%2,
        "subtotal":820,"total":820,"paid":820,"payments":[{"method":"cash","amount":820}]})")
                                 .arg(contact, items)
                                 .toUtf8());
}

struct TextLayerCase
{
    const char *name;
    QByteArray pdf;
    QStringList phrases;
};

std::vector<TextLayerCase> textLayerCases()
{
    static FakeClock clock;
    const AppLocalizations &english = AppLocalizations::forLocale(TestUi::english());
    const AppLocalizations &arabic = AppLocalizations::forLocale(TestUi::egyptian());
    const PdfBrand englishBrand = textLayerBrand(false);
    const PdfBrand arabicBrand = textLayerBrand(true);
    const json::object englishInvoice = textLayerInvoice(false);
    const json::object arabicInvoice = textLayerInvoice(true);
    const InvoicePrintData englishData(englishInvoice, &clock);
    const InvoicePrintData arabicData(arabicInvoice, &clock);
    const ReceiptOptions options;

    A4Section englishStatement;
    englishStatement.meta = {{QStringLiteral("Name"), QStringLiteral("Karim Mansour")}};
    englishStatement.headers = {QStringLiteral("Date"), QStringLiteral("Description"), QStringLiteral("Balance")};
    englishStatement.rows = {{QStringLiteral("3 Feb 2026"), QStringLiteral("Sale invoice S-1024"), QStringLiteral("820")}};
    englishStatement.totals = {{QStringLiteral("Closing balance"), QStringLiteral("820 EGP"), 0, true}};
    A4Section arabicStatement;
    arabicStatement.meta = {{QStringLiteral("الاسم"), QStringLiteral("كريم منصور")},
                            {QStringLiteral("الفترة"), QStringLiteral("يناير وفبراير")}};
    arabicStatement.headers = {QStringLiteral("التاريخ"), QStringLiteral("الوصف"), QStringLiteral("الرصيد")};
    arabicStatement.rows = {{QStringLiteral("3 فبراير 2026"), QStringLiteral("فاتورة بيع S-1024"), QStringLiteral("820")},
                            {QStringLiteral("4 فبراير 2026"), QStringLiteral("دفعة نقدية (كاش)"), QStringLiteral("-50")},
                            {QStringLiteral("5 فبراير 2026"), QStringLiteral("تحويل بنكي للمورد"), QStringLiteral("-20")}};
    arabicStatement.totals = {{QStringLiteral("رصيد آخر الفترة"), QStringLiteral("770 ج.م"), 0, true}};

    const QStringList englishFacts{"Office Supplies Mart", "12 Tahrir St, first floor", "Karim Mansour"};
    // The reader orders a neutral mark between words (the Arabic comma, a colon before a
    // number) by its own simple rules, so phrases stop short of them.
    const QStringList arabicFacts{"سوبر ماركت النور", "الفرع الرئيسي", "شارع التحرير", "كريم منصور"};
    return {
        {"English receipt", buildReceiptPdf(englishBrand, englishData, english, 72, {.options = &options}),
         englishFacts + QStringList{"Office coffee filter", "Affinity flask"}},
        {"Arabic receipt", buildReceiptPdf(arabicBrand, arabicData, arabic, 72, {.options = &options}),
         arabicFacts + QStringList{"قميص جينز أزرق", "لبن زبادي", "الإجمالي"}},
        {"English A4 invoice", buildInvoiceA4(englishBrand, englishData, english),
         englishFacts + QStringList{"Office coffee filter", "Affinity flask", "Tax number: 123-456-789"}},
        {"Arabic A4 invoice", buildInvoiceA4(arabicBrand, arabicData, arabic),
         arabicFacts + QStringList{"قميص جينز أزرق", "لبن زبادي", "الرقم الضريبي", "123-456-789"}},
        {"English statement", buildA4Pdf(englishBrand, english, englishStatement, QStringLiteral("Account statement")),
         {"Office Supplies Mart", "Account statement", "Name: Karim Mansour", "Sale invoice S-1024", "Closing balance"}},
        {"Arabic statement", buildA4Pdf(arabicBrand, arabic, arabicStatement, QStringLiteral("كشف حساب")),
         {"سوبر ماركت النور", "الفرع الرئيسي", "شارع التحرير", "كشف حساب", "كريم منصور", "فاتورة بيع", "دفعة نقدية",
          "(كاش)", "رصيد آخر الفترة", "ج.م", "يناير وفبراير", "تحويل بنكي للمورد"}},
    };
}

// A reader's text holds every phrase drawn, letter for letter and space for space as typed
// (one space after a word ending in ر, ز, ل or د too: "سوبر ماركت" is found by a search), and
// nothing a reader gives for a glyph it cannot name: no presentation forms, ligature or
// replacement characters.
void expectReadAsDrawn(const QStringList &phrases, const QString &raw)
{
    ASSERT_FALSE(raw.isEmpty());
    // pdftotext wraps each run of one direction in embedding marks; they are not text.
    QString text = raw;
    text.remove(QRegularExpression(QStringLiteral("[\\x{202A}-\\x{202E}]")));
    for (const QString &phrase : phrases)
        EXPECT_TRUE(text.contains(phrase)) << phrase.toStdString() << " in\n" << text.toStdString();
    for (const QChar ch : raw) {
        const char16_t u = ch.unicode();
        const bool presentationForm = (u >= 0xFB50 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF);
        const bool ligature = u >= 0xFB00 && u <= 0xFB06;
        EXPECT_FALSE(presentationForm || ligature || u == 0xFFFD) << "U+" << QString::number(u, 16).toStdString();
    }
}

} // namespace

// What a search or a copy of the document finds is what was drawn: every letter back as it
// was typed (no presentation forms, none lost to a joined form or a ligature) and no space
// inside a word. Poppler reads the marks around each piece.
TEST(PdfTextLayer, EachDocumentReadsBackAsItWasDrawn)
{
    for (const TextLayerCase &c : textLayerCases()) {
        SCOPED_TRACE(c.name);
        expectReadAsDrawn(c.phrases, PdfTools::rawText(c.pdf));
    }
}

// mupdf leaves the marks aside and reads each glyph through its font's glyph-to-letter map,
// in the order the glyphs were drawn: the map names every joined form and ligature drawn.
TEST(PdfTextLayer, AReaderOfTheGlyphMapsAloneReadsEachDocumentAsItWasDrawn)
{
    if (!PdfTools::hasMupdf())
        GTEST_SKIP() << "mutool is not installed (scripts/setup installs mupdf-tools)";
    for (const TextLayerCase &c : textLayerCases()) {
        SCOPED_TRACE(c.name);
        expectReadAsDrawn(c.phrases, PdfTools::mupdfText(c.pdf));
    }
}

// A mark on a letter (shadda, fatha, kasra, damma, sukun, tanwin) reads back once, on its
// letter, with both readers: "اتردّ" is found by a search for it, and no mark turns up twice or
// on another word that draws the same letter (the date's "ديسمبر" beside "اتردّ").
TEST(PdfTextLayer, AMarkOnALetterReadsOnceAndOnlyWhereItIs)
{
    const AppLocalizations &arabic = AppLocalizations::forLocale(TestUi::egyptian());
    // Shadda alone, shadda with fatha (drawn as one glyph), damma, kasra, sukun and each tanwin.
    const QStringList marked{QStringLiteral("اتردّ"), QStringLiteral("مُحَمَّد"), QStringLiteral("كِتَابٌ"),
                             QStringLiteral("شُكْرًا"), QStringLiteral("بَيْتٍ"), QStringLiteral("قلمٌ")};
    A4Section section;
    section.meta = {{QStringLiteral("الحالة"), marked[0]}};
    section.headers = {QStringLiteral("الوصف"), QStringLiteral("المبلغ")};
    for (const QString &word : marked)
        section.rows.push_back({QStringLiteral("فاتورة ") + word, QStringLiteral("50")});
    json::array items;
    for (const QString &word : marked)
        items.push_back(json::object{{"name", Json::jstr(word)}, {"quantity", 1}, {"unit_price", 50}, {"total", 50}});
    json::object sale = textLayerInvoice(true);
    sale["items"] = std::move(items);
    static FakeClock clock;
    const InvoicePrintData data(sale, &clock);
    const ReceiptOptions options;
    const PdfBrand brand = textLayerBrand(true);
    const auto marks = [](const QString &text) {
        std::map<char16_t, int> count;
        for (const QChar c : text)
            if (c.unicode() >= 0x064B && c.unicode() <= 0x0652)
                ++count[c.unicode()];
        return count;
    };
    const struct
    {
        const char *name;
        QByteArray pdf;
        std::map<char16_t, int> drawn;
    } documents[] = {
        {"A4 statement", buildA4Pdf(brand, arabic, section, QStringLiteral("كشف حساب")),
         marks(marked.join(u' ') + u' ' + marked[0])},
        {"receipt", buildReceiptPdf(brand, data, arabic, 72, {.options = &options}), marks(marked.join(u' '))},
    };
    ASSERT_TRUE(PdfTools::hasMupdf()) << "mutool is not installed (scripts/setup installs mupdf-tools)";
    for (const auto &[document, pdf, drawn] : documents) {
        const std::pair<const char *, QString> readers[] = {{"pdftotext", PdfTools::text(pdf)},
                                                            {"mutool", PdfTools::normalised(PdfTools::mupdfText(pdf))}};
        for (const auto &[reader, text] : readers) {
            SCOPED_TRACE(std::string(document) + ", " + reader);
            for (const QString &word : marked)
                EXPECT_TRUE(text.contains(PdfTools::normalised(word))) << word.toStdString() << " in\n" << text.toStdString();
            EXPECT_EQ(marks(text), drawn) << text.toStdString();
        }
    }
}

namespace {

constexpr double kGapDpi = 288; // four pixels a point

bool gapInk(QRgb pixel) { return qGray(pixel) < 160; }

// The blanks between the words of the line of ink that starts first from the top within
// columns [left, right), in points, from the right: runs of columns without ink at least
// 2.5 points wide (the room a letter that does not join the next leaves inside a word is
// under a point).
QList<double> wordGaps(const QImage &page, int left, int right)
{
    const auto rowInk = [&](int y) {
        for (int x = left; x < right; ++x)
            if (gapInk(page.pixel(x, y)))
                return true;
        return false;
    };
    int top = 0;
    while (top < page.height() && !rowInk(top))
        ++top;
    // The line ends where three points of rows pass without ink (dots under a letter stay in).
    int bottom = top;
    for (int blank = 0, y = top; y < page.height() && blank < 3 * kGapDpi / 72; ++y) {
        blank = rowInk(y) ? 0 : blank + 1;
        if (blank == 0)
            bottom = y;
    }
    std::vector<bool> inked;
    for (int x = left; x < right; ++x) {
        bool any = false;
        for (int y = top; y <= bottom && !any; ++y)
            any = gapInk(page.pixel(x, y));
        inked.push_back(any);
    }
    QList<double> gaps;
    int x = int(inked.size()) - 1;
    while (x >= 0 && !inked[std::size_t(x)])
        --x;
    while (x >= 0) {
        int run = 0;
        while (x >= 0 && inked[std::size_t(x)])
            --x;
        while (x >= 0 && !inked[std::size_t(x)]) {
            ++run;
            --x;
        }
        if (x >= 0 && run >= 2.5 * kGapDpi / 72)
            gaps << run * 72 / kGapDpi;
    }
    return gaps;
}

// Qt alone drawing `text` right to left in the documents' bold font, as the documents set it
// (their word spacing included), on a page of its own.
QByteArray qtDrawing(const PdfBrand &brand, const QString &text, double size)
{
    return TestPdf::make({{QSizeF(500, 60), [&](QPainter &painter, const QRectF &page) {
                               QFont font;
                               font.setFamilies(brand.theme().families);
                               font.setPointSizeF(size);
                               font.setBold(true);
                               font.setWordSpacing(brand.theme().wordSpacing);
                               font.setHintingPreference(QFont::PreferNoHinting);
                               painter.setFont(QFont(font, painter.device()));
                               painter.setLayoutDirection(Qt::RightToLeft);
                               painter.drawText(page.adjusted(10, 10, -10, -10), Qt::AlignRight | Qt::AlignVCenter, text);
                           }}});
}

} // namespace

// A word ending in a letter that does not join the next (ر, ز, ل, د) is followed by the
// blank Qt sets after it, no wider: the store name at the head of an A4 document and of a
// receipt has the gaps of Qt's own drawing of the same name, and its words still stand apart.
TEST(PdfTextLayer, ArabicWordsStandAsFarApartAsQtSetsThem)
{
    static FakeClock clock;
    const AppLocalizations &arabic = AppLocalizations::forLocale(TestUi::egyptian());
    const ReceiptOptions options;
    A4Section section;
    section.meta = {{QStringLiteral("الاسم"), QStringLiteral("كريم منصور")}};
    const json::object sale = textLayerInvoice(true);
    const InvoicePrintData data(sale, &clock);
    for (const QString &name : {QStringLiteral("سوبر ماركت النيل"), QStringLiteral("مخبز الورد الجميل بالعاشر")}) {
        const Session session(json::object{{"tenant", json::object{{"name", Json::jstr(name)}}}});
        const PdfBrand brand = TestSupport::await(PdfBrandCache().brandFor(session));
        struct Document
        {
            const char *name;
            QByteArray pdf;
            double size;
            bool besideTitle; // the A4 header's title stands at the left, the name in the right half
        };
        // The A4 header draws the name at 18 points; a 72 mm classic receipt at 9 + 4.
        const Document documents[] = {
            {"A4 report", buildA4Pdf(brand, arabic, section, QStringLiteral("كشف")), 18, true},
            {"receipt", buildReceiptPdf(brand, data, arabic, 72, {.options = &options}), 13, false},
        };
        for (const Document &document : documents) {
            SCOPED_TRACE(std::string(document.name) + " " + name.toStdString());
            const QImage page = PdfTools::render(document.pdf, kGapDpi);
            const QList<double> drawn = wordGaps(page, document.besideTitle ? page.width() / 2 : 0, page.width());
            const QImage alone = PdfTools::render(qtDrawing(brand, name, document.size), kGapDpi);
            const QList<double> expected = wordGaps(alone, 0, alone.width());
            ASSERT_EQ(expected.size(), name.count(QLatin1Char(' ')));
            ASSERT_EQ(drawn.size(), expected.size());
            for (qsizetype i = 0; i < drawn.size(); ++i)
                EXPECT_NEAR(drawn[i], expected[i], 0.5) << "gap " << i;
        }
    }
}

// A piece's glyph letters held as letters alone (one glyph a letter) or with where each glyph's
// letters end read the same, and stay right when the two are joined, in either order.
TEST(PdfTextLayer, GlyphLettersReadTheSameHoweverTheyAreHeld)
{
    using Letters = Pdf::TextLayer::GlyphLetters;
    const auto spelled = [](std::initializer_list<const char16_t *> glyphs) {
        Letters letters;
        for (const char16_t *glyph : glyphs)
            letters.push_back(QStringView(glyph));
        return letters;
    };
    const auto read = [](const Letters &letters) {
        QStringList glyphs;
        for (std::size_t i = 0; i < letters.size(); ++i)
            glyphs << letters[i].toString();
        return glyphs;
    };
    const Letters ab = Letters::oneEach(QStringLiteral("ab"));
    const Letters ligature = spelled({u"fi", u"x"});
    const struct
    {
        const char *name;
        Letters letters;
        QStringList glyphs;
    } cases[] = {
        {"one each", ab, {"a", "b"}},
        {"one each, then a ligature", [&] { Letters l = ab; l.append(ligature); return l; }(), {"a", "b", "fi", "x"}},
        {"a ligature, then one each", [&] { Letters l = ligature; l.append(ab); return l; }(), {"fi", "x", "a", "b"}},
        {"one each put before a ligature", [&] { Letters l = ligature; l.prepend(ab); return l; }(), {"a", "b", "fi", "x"}},
        {"one each twice", [&] { Letters l = ab; l.append(Letters::oneEach(QStringLiteral("cd")), 1, 1); return l; }(), {"a", "b", "d"}},
        {"part of a ligature's glyphs", [&] { Letters l; l.append(spelled({u"a", u"fi", u"x"}), 1, 2); return l; }(), {"fi", "x"}},
        {"one each, then a glyph of two letters", [&] { Letters l = ab; l.push_back(u"لا"); return l; }(), {"a", "b", "لا"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.letters), c.glyphs);
    }
    EXPECT_EQ(Letters::oneEach(QStringLiteral("ab")), spelled({u"a", u"b"}));
    EXPECT_FALSE(Letters::oneEach(QStringLiteral("ab")) == spelled({u"ab"}));
}
