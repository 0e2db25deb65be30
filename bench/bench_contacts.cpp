// The contacts screens at a busy shop's size: a statement of 5,000 movements shown, exported
// and printed, and 10,000 customers exported. Goals: shown under 50 ms, its workbook under
// 1 s, its A4 document under 3 s; the 10,000 contacts under 3 s. The A4 statement, Arabic and
// English, under 200 ms on two idle cores (taskset -c 0,1, median of 3), so that it stays under
// 300 ms with two other busy processes on them.
#include "bench_main.h"

#include "core/auth/session.h"
#include "core/files/excel_io.h"
#include "core/l10n/app_localizations.h"
#include "core/network/api_client.h"
#include "core/printing/pdf_brand.h"
#include "core/printing/templates/a4_report.h"
#include "core/theme/app_theme.h"
#include "features/contacts/data/contact_rules.h"
#include "features/contacts/ui/contacts_page.h"
#include "features/contacts/ui/statement_view.h"
#include "fake_server.h"

#include <QApplication>
#include <QCoroTask>
#include <QFile>

#include <optional>

namespace {

constexpr int kStatementRows = 5000;
constexpr int kContacts = 10000;

// Rows are made from i = 5000 down to 1, each dated i hours after the start, so the list runs
// newest first, from 28 July 2026 back to 1 January. The amounts come from i alone, with nothing
// random, so two runs measure the same statement.
json::object bigStatement(bool arabic = true)
{
    json::array rows;
    rows.reserve(kStatementRows);
    double balance = 1000;
    const QDateTime start(QDate(2026, 1, 1), QTime(9, 0));
    for (int i = kStatementRows; i >= 1; --i) {
        // Two movements in three are debits; every i divisible by 3 is a credit. The first three
        // rows: i = 5000 debits 250 and the balance goes from 1000 to 1250, i = 4999 debits 249
        // for 1499, i = 4998 credits 248 for 1251.
        const bool debit = i % 3 != 0;
        const double amount = 50 + i % 400;
        balance += debit ? amount : -amount;
        rows.push_back(json::object{{"date", Json::jstr(start.addSecs(qint64(i) * 3600).toString(Qt::ISODate))},
                                    {"description", (arabic ? "فاتورة بيع رقم INV-" : "Sales invoice INV-") + std::to_string(i)},
                                    {"debit", debit ? amount : 0},
                                    {"credit", debit ? 0 : amount},
                                    {"balance", balance},
                                    {"reference_type", "invoice"},
                                    {"reference_id", i}});
    }
    // Of the figures in this head only closing_balance comes out of the loop; the opening balance
    // and the two totals are fixed numbers.
    return json::object{{"opening_balance", 1000}, {"total_debit", 250000}, {"total_credit", 120000},
                        {"closing_balance", balance}, {"from", "2026-01-01"}, {"to", "2026-12-31"},
                        {"rows", std::move(rows)}};
}

void serveBigStatement(FakeApi::Server &server)
{
    const json::object statement = bigStatement();
    // The handler outlives this function, so it captures the statement by value. It ignores the
    // request, so any contact id and any query gets the same rows.
    server.route(QStringLiteral("GET"), QStringLiteral("/contacts/:id/statement"),
                 [statement](const FakeApi::Request &, FakeApi::State &) { return FakeApi::Response::ok(statement); });
}

// From the request to the rows on screen, painted.
void BM_StatementOf5000Shown(benchmark::State &bench)
{
    FakeApi::Server server;
    server.setRecordsRequests(false);
    serveBigStatement(server);
    server.start();
    ApiClient client(server.origin());
    client.setToken(server.state().issueToken(1));
    StatementView view(client, 4, QStringLiteral("مطعم أبو علي"));
    view.resize(1280, 800);
    view.show();
    // A first load outside the timed loop, so each round measures a reload into a view that
    // already has its statement and not the first filling.
    QCoro::waitFor(view.load());
    for (auto _ : bench) {
        QCoro::waitFor(view.load());
        // repaint() paints before it returns, where update() would only queue the painting and
        // leave it outside the round that is timed.
        view.repaint();
    }
    // Counted from the statement the view holds and not from kStatementRows, so the report shows
    // how many rows really arrived.
    bench.counters["rows"] = double(view.statement()->at("rows").as_array().size());
}
BENCHMARK(BM_StatementOf5000Shown)->Unit(benchmark::kMillisecond);

void BM_StatementOf5000ToXlsx(benchmark::State &bench)
{
    const json::object statement = bigStatement();
    const AppLocalizations &texts = AppLocalizations::forLocale(QLocale(QLocale::Arabic, QLocale::Egypt));
    for (auto _ : bench) {
        // Made anew in every round because its rows are moved into the workbook below; a sheet
        // kept from the round before would have none left to give. Its making is therefore part of
        // the measured time.
        StatementRules::Sheet sheet = StatementRules::sheet(texts, QStringLiteral("مطعم أبو علي"), statement, true,
                                                            QDate(2026, 12, 31));
        ExcelSheet book{.headers = sheet.headers,
                        .rows = std::move(sheet.rows),
                        .rightToLeft = true,
                        .storeName = QStringLiteral("سوبر ماركت النور"),
                        .subtitle = sheet.subtitle,
                        .title = sheet.title,
                        .totals = sheet.totals};
        benchmark::DoNotOptimize(ExcelIO::build(book));
    }
}
BENCHMARK(BM_StatementOf5000ToXlsx)->Unit(benchmark::kMillisecond);

// Awaits the brand and places it in an optional, so the caller needs no PdfBrand to begin with.
// The reference must stay valid until the task ends, which holds here because the caller blocks in
// waitFor.
QCoro::Task<> keepBrand(QCoro::Task<PdfBrand> task, std::optional<PdfBrand> &out)
{
    out.emplace(co_await std::move(task));
}

// With TAVLINO_BENCH_PDF_DIR set, the last document is kept there (statement_ar.pdf or
// statement_en.pdf), so a change to the drawing can be checked page by page against the one before.
void statementToA4(benchmark::State &bench, bool arabic)
{
    const Session session(json::object{
        {"tenant", json::object{{"name", arabic ? "سوبر ماركت النور" : "Al Nour Supermarket"}, {"phone", "0100 555"}}},
        {"branches", json::array{json::object{{"id", 1}, {"name", arabic ? "الفرع الرئيسي" : "Main branch"}}}},
        {"current_branch_id", 1}});
    std::optional<PdfBrand> brand;
    // The brand is resolved once, before the timing starts. waitFor returns only after the
    // optional is filled, which is what allows *brand in the loop.
    QCoro::waitFor(keepBrand(PdfBrand::of(session), brand));
    const json::object statement = bigStatement(arabic);
    const AppLocalizations &texts = AppLocalizations::forLocale(arabic ? QLocale(QLocale::Arabic, QLocale::Egypt)
                                                                       : QLocale(QLocale::English, QLocale::UnitedStates));
    const QString name = arabic ? QStringLiteral("مطعم أبو علي") : QStringLiteral("Abu Ali Restaurant");
    const QString title = arabic ? QStringLiteral("كشف حساب") : QStringLiteral("Account statement");
    // A fixed print time, so two builds' documents can be compared.
    const QDateTime printedAt(QDate(2026, 12, 31), QTime(10, 0));
    // Declared outside the loop so that the last round's document is still there for the size
    // counter and the optional file, both handled after the timing has ended.
    QByteArray pdf;
    for (auto _ : bench) {
        const A4Section section = StatementRules::a4(texts, name, statement, true);
        pdf = buildA4Pdf(*brand, texts, section, title, printedAt);
    }
    bench.counters["pdf_kb"] = double(pdf.size()) / 1024;
    if (const QString dir = qEnvironmentVariable("TAVLINO_BENCH_PDF_DIR"); !dir.isEmpty()) {
        QFile file(dir + (arabic ? QStringLiteral("/statement_ar.pdf") : QStringLiteral("/statement_en.pdf")));
        if (file.open(QIODevice::WriteOnly))
            file.write(pdf);
    }
}

// Each language is registered under its own name, so a filter can pick one: ToA4English runs the
// English one, ToA4$ the Arabic one, and ToA4 alone runs both.
void BM_StatementOf5000ToA4(benchmark::State &bench) { statementToA4(bench, true); }
BENCHMARK(BM_StatementOf5000ToA4)->Unit(benchmark::kMillisecond);

void BM_StatementOf5000ToA4English(benchmark::State &bench) { statementToA4(bench, false); }
BENCHMARK(BM_StatementOf5000ToA4English)->Unit(benchmark::kMillisecond);

// The whole export as one task: fetch, rows, workbook. The balances are summed in the same pass
// that makes the rows, since the totals line needs them. The client is held by reference and must
// outlive the task.
QCoro::Task<QByteArray> exportContacts(ApiClient &client)
{
    const QList<json::object> all = co_await fetchAllContacts(client, QStringLiteral("customer"));
    const AppLocalizations &texts = AppLocalizations::forLocale(QLocale(QLocale::Arabic, QLocale::Egypt));
    std::vector<ExcelRow> rows;
    rows.reserve(std::size_t(all.size()));
    double balances = 0;
    for (const json::object &contact : all) {
        rows.push_back(ContactRules::exportRow(contact));
        balances += ContactRules::balanceOf(contact);
    }
    ExcelSheet book{.headers = ContactRules::sheetHeaders(texts, false),
                    .rows = std::move(rows),
                    .rightToLeft = true,
                    .storeName = QStringLiteral("سوبر ماركت النور"),
                    .subtitle = QStringLiteral("الفرع الرئيسي"),
                    .title = ContactRules::listTitle(texts, QStringLiteral("customer")),
                    .totals = ContactRules::exportTotals(texts, balances)};
    co_return ExcelIO::build(book);
}

// Every page fetched over loopback (100 a request), the rows and the workbook's bytes.
void BM_ExportTenThousandContacts(benchmark::State &bench)
{
    FakeApi::Server server;
    json::array contacts;
    contacts.reserve(kContacts);
    for (int i = 1; i <= kContacts; ++i)
        contacts.push_back(json::object{{"id", i},
                                        {"type", "customer"},
                                        {"name", "عميل رقم " + std::to_string(i)},
                                        {"phone", "010" + std::to_string(10000000 + i)},
                                        {"address", "شارع " + std::to_string(i % 90)},
                                        {"balance", (i % 13) * 25.5 - 100}});
    // The table is filled before the server starts. At 100 contacts a request, every round then
    // makes about 100 requests for the 10,000. Balances run from -100 (i divisible by 13) to 206
    // (remainder 12: 12 * 25.5 - 100), so the export meets both signs.
    server.state().table("contacts") = std::move(contacts);
    server.setRecordsRequests(false);
    server.start();
    ApiClient client(server.origin());
    client.setToken(server.state().issueToken(1));
    qint64 bytes = 0;
    for (auto _ : bench)
        bytes = QCoro::waitFor(exportContacts(client)).size();
    bench.counters["xlsx_kb"] = double(bytes) / 1024;
}
BENCHMARK(BM_ExportTenThousandContacts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    // An unset or empty variable becomes offscreen, which needs no display; a value given from
    // outside is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // Applied once the application exists and before the benchmarks run, so the view that is
    // painted is built with the theme already in place.
    AppTheme::apply(true);
    return runBenchmarks(argc, argv);
}
