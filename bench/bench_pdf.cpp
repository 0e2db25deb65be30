#include "bench_main.h"

#include "core/l10n/app_localizations.h"
#include "core/printing/pdf_brand.h"
#include "core/printing/escpos_drawing.h"
#include "core/printing/escpos_encoder.h"
#include "core/printing/invoice_print_data.h"
#include "core/printing/pdf_document.h"
#include "core/printing/receipt_options.h"
#include "core/printing/templates/receipt_pdf.h"
#include "core/printing/templates/a4_report.h"

#include <QGuiApplication>
#include <QCoroTask>

using namespace Pdf;

namespace {

QCoro::Task<> keep(QCoro::Task<PdfBrand> task, std::optional<PdfBrand> &out)
{
    out.emplace(co_await std::move(task));
}

PdfBrand brandOf(const Session &session)
{
    std::optional<PdfBrand> made;
    QCoro::waitFor(keep(PdfBrand::of(session), made));
    return *made;
}

PdfBrand brand()
{
    static const PdfBrand made = [] {
        const Session session(json::object{{"tenant", json::object{{"name", "سوبر ماركت النور"}, {"phone", "0100 555"}}},
                                           {"branches", json::array{json::object{{"id", 1}, {"name", "الفرع الرئيسي"}}}},
                                           {"current_branch_id", 1}});
        return brandOf(session);
    }();
    return made;
}

// A till receipt of 40 lines drawn the way the receipt template draws one: centred header,
// an item name and a quantity row per line, totals, a QR code and the signature.
NodePtr receipt(const PdfBrand &b, int lines)
{
    const TextStyle base{.size = 9};
    const TextStyle bold{.size = 9, .bold = true};
    const auto pair = [&](const QString &label, const QString &value, const TextStyle &style) {
        return row({share(text(pdfText(label), style)), content(text(pdfText(value), style))});
    };
    const NodePtr dashes = rule({.thickness = 0.6, .height = 8, .dash = 3, .gap = 3});
    std::vector<NodePtr> parts{text(pdfText(b.storeName()), {.size = 13, .bold = true}, {.align = Align::centre}),
                               text(pdfText(b.branchName()), base, {.align = Align::centre}),
                               dashes,
                               pair(QStringLiteral("فاتورة #"), QStringLiteral("INV-1042"), bold),
                               pair(QStringLiteral("التاريخ"), QStringLiteral("05/03/2024  14:30"), base),
                               dashes};
    for (int i = 0; i < lines; ++i) {
        parts.push_back(text(pdfText(QStringLiteral("مياه معدنية 600 مل صنف رقم %1").arg(i + 1)), bold));
        parts.push_back(pair(QStringLiteral("2 × 7.5"), QStringLiteral("15"), base));
    }
    parts.push_back(dashes);
    parts.push_back(pair(QStringLiteral("المجموع"), QStringLiteral("600"), base));
    parts.push_back(pair(QStringLiteral("الإجمالي"), QStringLiteral("600 ج.م"), {.size = 11, .bold = true}));
    parts.push_back(aligned(qr(QStringLiteral("TAVLINO:sale:INV-1042"), 66), Align::centre));
    parts.push_back(aligned(b.signature(8), Align::centre));
    return column(std::move(parts));
}

} // namespace

// A receipt must be built, rasterised and encoded within 100 ms: building is the first part.
static void BM_Receipt40Lines(benchmark::State &state)
{
    const PdfBrand b = brand();
    for (auto _ : state)
        benchmark::DoNotOptimize(contentPage(b.theme(), Direction::rtl, PdfBrand::thermal(72, 3), receipt(b, 40)));
}
BENCHMARK(BM_Receipt40Lines)->Unit(benchmark::kMillisecond);

static void BM_A4Report200Rows(benchmark::State &state)
{
    const PdfBrand b = brand();
    A4Section section;
    section.meta = {{QStringLiteral("العميل"), QStringLiteral("منى عادل")}};
    section.headers = {QStringLiteral("التاريخ"), QStringLiteral("البيان"), QStringLiteral("مدين"), QStringLiteral("دائن"),
                       QStringLiteral("الرصيد")};
    for (int i = 0; i < 200; ++i)
        section.rows.push_back({QStringLiteral("2024-03-01"), QStringLiteral("فاتورة بيع رقم %1").arg(i), QStringLiteral("150"),
                                QStringLiteral("0"), QString::number(150 * (i + 1))});
    section.totals = {{QStringLiteral("الرصيد"), QStringLiteral("30,000"), 0, true}};
    const AppLocalizations &texts = AppLocalizations::forLocale(QLocale(QLocale::Arabic));
    for (auto _ : state)
        benchmark::DoNotOptimize(buildA4Pdf(b, texts, section, QStringLiteral("كشف حساب")));
}
BENCHMARK(BM_A4Report200Rows)->Unit(benchmark::kMillisecond);

// Every print job asks for the brand; after the first it comes from the cache.
static void BM_BrandFromCache(benchmark::State &state)
{
    brand();
    const Session session(json::object{{"tenant", json::object{{"name", "Shop"}}}});
    for (auto _ : state)
        benchmark::DoNotOptimize(brandOf(session));
}
BENCHMARK(BM_BrandFromCache)->Unit(benchmark::kMicrosecond);

// A till receipt over a 40-line invoice as the receipt template draws it.
static QByteArray receiptPdf40Lines(const PdfBrand &b)
{
    json::array items;
    for (int i = 0; i < 40; ++i)
        items.push_back(json::object{{"name", Json::jstr(QStringLiteral("مياه معدنية 600 مل صنف رقم %1").arg(i + 1))},
                                     {"quantity", 2},
                                     {"unit_price", 7.5},
                                     {"total", 15}});
    const json::object invoice{{"number", "INV-1042"},
                               {"issued_at", "2024-03-05T14:30:00"},
                               {"user", json::object{{"name", "منى"}}},
                               {"items", std::move(items)},
                               {"subtotal", 600},
                               {"total", 600},
                               {"paid", 600},
                               {"payments", json::array{json::object{{"method", "cash"}, {"amount", 600}}}}};
    const InvoicePrintData data(invoice);
    const ReceiptOptions options = ReceiptOptions::of(b.session());
    const AppLocalizations &texts = AppLocalizations::forLocale(QLocale(QLocale::Arabic));
    return buildReceiptPdf(b, data, texts, 72, {.leftMm = 0, .options = &options});
}

// The whole way of a till receipt: the receipt template over a 40-line invoice, the page
// rasterised and encoded for the receipt printer. Budget: 50 ms.
static void BM_ReceiptPdfToEscPos40Lines(benchmark::State &state)
{
    const PdfBrand b = brand();
    for (auto _ : state)
        benchmark::DoNotOptimize(EscPosEncoder::fromPdf(receiptPdf40Lines(b), PaperSize::mm80, 72));
}
BENCHMARK(BM_ReceiptPdfToEscPos40Lines)->Unit(benchmark::kMillisecond);

namespace {

QCoro::Task<> takeWhole(EscPosEncoder::Drawing &drawing, QByteArray &job)
{
    job = co_await drawing.rest();
}

} // namespace

// The same way as the printer service goes it: the PDF built on the calling thread, its page
// drawn and encoded on the receipt drawing thread, the pieces taken as they come.
static void BM_ReceiptPdfToEscPosAsPrinted40Lines(benchmark::State &state)
{
    const PdfBrand b = brand();
    for (auto _ : state) {
        EscPosEncoder::Drawing drawing(receiptPdf40Lines(b), 72);
        QByteArray job;
        QCoro::waitFor(takeWhole(drawing, job));
        benchmark::DoNotOptimize(job);
    }
}
BENCHMARK(BM_ReceiptPdfToEscPosAsPrinted40Lines)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The printer's share of that way: the same receipt's PDF, made once, rasterised and encoded.
static void BM_ReceiptEscPosFromItsPdf40Lines(benchmark::State &state)
{
    const QByteArray pdf = receiptPdf40Lines(brand());
    for (auto _ : state)
        benchmark::DoNotOptimize(EscPosEncoder::fromPdf(pdf, PaperSize::mm80, 72));
}
BENCHMARK(BM_ReceiptEscPosFromItsPdf40Lines)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
