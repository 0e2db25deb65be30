#include "bench_main.h"
#include "fake_state.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <memory>

// The demo server holding a real shop's catalogue: 100,000 products and about a quarter of a
// million stock rows, in a seed folder made here, run as the program a newcomer starts (with
// --data) and measured from outside: the server's own CPU time from the system, and the time
// a client waits for an answer.
namespace {

namespace json = boost::json;

constexpr int kProducts = 100000;
constexpr int kDeadlineMs = 600000;
constexpr std::array<const char *, 10> kPullOrder{"categories", "brands",   "units",    "branches",  "warehouses",
                                                  "accounts",   "products", "contacts", "employees", "stock"};

QString ean13(qint64 body)
{
    QString digits = QString::number(body).rightJustified(12, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += digits[i].digitValue() * (i % 2 ? 3 : 1);
    return digits + QString::number((10 - sum % 10) % 10);
}

std::string ean(qint64 id)
{
    return ean13(622100000000 + id).toStdString();
}

void writeJson(const QString &path, const json::value &value)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    const std::string text = json::serialize(value);
    file.write(text.data(), qint64(text.size()));
}

// Shaped like the shipped seed's products and stock, at a shop's size.
void writeStore(const QString &dir)
{
    const QDir shipped(FakeApi::State::defaultSeedDir());
    for (const QString &name : shipped.entryList({QStringLiteral("*.json")}, QDir::Files))
        if (name != QLatin1String("products.json") && name != QLatin1String("stock.json"))
            QFile::copy(shipped.filePath(name), QDir(dir).filePath(name));
    static const char *const names[] = {"شاي العروسة ١٠٠ جم", "Cotton T-Shirt", "فول مدمس علبة وسط", "Rice 1 kg",
                                        "سكر أبيض ١ كجم", "Dish soap 750 ml", "جبنة رومي", "Instant coffee"};
    json::array products;
    products.reserve(kProducts);
    json::array stock;
    stock.reserve(kProducts * 5 / 2);
    for (qint64 id = 1; id <= kProducts; ++id) {
        json::array barcodes{json::object{{"barcode", ean(id)}, {"multiplier", 1}, {"price", nullptr}, {"label", nullptr}}};
        if (id % 10 == 0)
            barcodes.push_back(json::object{{"barcode", ean(kProducts + id)}, {"multiplier", 12}, {"price", 120}, {"label", "x12"}});
        products.push_back(json::object{
            {"id", id}, {"name", std::string(names[id % 8]) + " " + std::to_string(id)},
            {"sku", "SKU-" + std::to_string(100000 + id)}, {"barcodes", std::move(barcodes)},
            {"parent_id", nullptr}, {"type", "standard"}, {"track_stock", true}, {"allow_negative", false},
            {"track_serials", false}, {"track_expiry", id % 7 == 0}, {"is_active", id % 50 != 0},
            {"is_favorite", id % 97 == 0}, {"category_id", 1 + id % 12}, {"brand_id", id % 3 ? json::value(1 + id % 8) : nullptr},
            {"unit_id", 1}, {"sell_price", 10 + double(id % 400) / 2}, {"cost_price", 7.25 + double(id % 300) / 2},
            {"wholesale_price", 9.5 + double(id % 350) / 2}, {"min_price", nullptr}, {"max_discount_percent", nullptr},
            {"tax_rate", 14}, {"reorder_level", 5}, {"image_url", nullptr}, {"specs", json::object{}},
            {"description", id % 4 ? json::value(nullptr) : json::value("Imported goods")}});
        for (qint64 warehouse = 1; warehouse <= (id % 21 < 10 ? 3 : 2); ++warehouse)
            stock.push_back(json::object{{"product_id", id}, {"warehouse_id", warehouse}, {"quantity", (id * 7 + warehouse) % 60}});
    }
    writeJson(QDir(dir).filePath(QStringLiteral("products.json")), json::object{{"products", std::move(products)}});
    writeJson(QDir(dir).filePath(QStringLiteral("stock.json")), json::object{{"stock", std::move(stock)}});
}

struct Reply
{
    int status = 0;
    json::value body;
};

// The demo program with the store, a client signed in to it, and the server's CPU clock.
class Demo
{
public:
    Demo()
    {
        QElapsedTimer timer;
        timer.start();
        writeStore(m_seed.path());
        std::fprintf(stderr, "store written in %.1f s\n", double(timer.elapsed()) / 1000);
        timer.restart();
        m_server.setProgram(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../tavlino-demo-server")));
        m_server.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"), m_seed.path(),
                               QStringLiteral("--data"), m_data.path()});
        m_server.start();
        static const QRegularExpression listening(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
        QByteArray out;
        const QDeadlineTimer deadline(kDeadlineMs);
        while (m_origin.isEmpty() && !deadline.hasExpired() && m_server.state() != QProcess::NotRunning) {
            m_server.waitForReadyRead(100);
            out += m_server.readAllStandardOutput();
            if (const auto match = listening.match(QString::fromUtf8(out)); match.hasMatch())
                m_origin = match.captured(1);
        }
        if (m_origin.isEmpty())
            throw std::runtime_error("the demo server did not start: " + m_server.readAllStandardError().toStdString());
        std::fprintf(stderr, "demo server started with the store in %.1f s (%.1f s of its CPU)\n",
                     double(timer.elapsed()) / 1000, serverCpu());
        const Reply signedIn = post(QStringLiteral("/auth/login"),
                                    json::object{{"email", "owner@tavlino.test"}, {"password", "owner1234"}});
        m_token = QByteArray(signedIn.body.at("data").at("token").as_string().c_str());
    }
    ~Demo()
    {
        m_server.kill();
        m_server.waitForFinished();
    }

    // Seconds of CPU the server process has used, user and system.
    double serverCpu() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_server.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // utime and stime are the 14th and 15th fields; the state (3rd) is the first after the name.
        const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
        return ticks / double(sysconf(_SC_CLK_TCK));
    }

    Reply get(const QString &path, const QList<std::pair<QString, QString>> &query = {})
    {
        QUrl url(m_origin + QStringLiteral("/backend/api") + path);
        QUrlQuery items;
        for (const auto &[key, value] : query)
            items.addQueryItem(key, value);
        url.setQuery(items);
        return wait(m_http.get(request(url)));
    }

    Reply post(const QString &path, const json::value &body)
    {
        QNetworkRequest r = request(QUrl(m_origin + QStringLiteral("/backend/api") + path));
        r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        const std::string text = json::serialize(body);
        return wait(m_http.post(r, QByteArray(text.data(), qsizetype(text.size()))));
    }

    Reply postForm(const QString &path, const QList<std::pair<QString, QString>> &fields)
    {
        auto *parts = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto &[name, value] : fields) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
            part.setBody(value.toUtf8());
            parts->append(part);
        }
        QNetworkReply *reply = m_http.post(request(QUrl(m_origin + QStringLiteral("/backend/api") + path)), parts);
        parts->setParent(reply);
        return wait(reply);
    }

private:
    QNetworkRequest request(const QUrl &url) const
    {
        QNetworkRequest r(url);
        r.setRawHeader("Accept", "application/json");
        if (!m_token.isEmpty())
            r.setRawHeader("Authorization", "Bearer " + m_token);
        return r;
    }

    static Reply wait(QNetworkReply *reply)
    {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        Reply out;
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        std::error_code ec;
        out.body = json::parse(json::string_view(body.constData(), std::size_t(body.size())), ec);
        if (out.status < 200 || out.status >= 300 || ec)
            throw std::runtime_error("HTTP " + std::to_string(out.status) + ": " + body.left(300).toStdString());
        return out;
    }

    QTemporaryDir m_seed;
    QTemporaryDir m_data;
    QProcess m_server;
    QString m_origin;
    QByteArray m_token;
    QNetworkAccessManager m_http;
};

Demo &demo()
{
    static Demo made;
    return made;
}

// A till's first sync: every entity of the pull order, every page, nothing pulled before.
void BM_FirstFullSyncPull(benchmark::State &state)
{
    Demo &d = demo();
    for (auto _ : state) {
        const double cpuBefore = d.serverCpu();
        QElapsedTimer wall;
        wall.start();
        qint64 pages = 0;
        qint64 rows = 0;
        for (const char *entity : kPullOrder) {
            for (qint64 page = 1;; ++page) {
                const Reply reply = d.get(QStringLiteral("/sync/pull"),
                                          {{QStringLiteral("entity"), QLatin1String(entity)}, {QStringLiteral("page"), QString::number(page)}});
                const json::object &data = reply.body.at("data").as_object();
                rows += qint64(data.at("rows").as_array().size());
                ++pages;
                if (page >= data.at("last_page").to_number<qint64>())
                    break;
            }
        }
        const double cpu = d.serverCpu() - cpuBefore;
        state.SetIterationTime(cpu);
        state.counters["pages"] = double(pages);
        state.counters["rows"] = double(rows);
        state.counters["wall_s"] = double(wall.nsecsElapsed()) / 1e9;
    }
}
BENCHMARK(BM_FirstFullSyncPull)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

// Asks one thing of the server per iteration: the time the client waits for the answer, and
// the server's CPU per answer.
template<typename Ask>
void measure(benchmark::State &state, Ask ask)
{
    Demo &d = demo();
    const double cpuBefore = d.serverCpu();
    qint64 n = 0;
    for (auto _ : state) {
        ++n;
        QElapsedTimer wall;
        wall.start();
        ask(d, n);
        state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
    }
    state.counters["server_cpu_ms"] = (d.serverCpu() - cpuBefore) * 1000 / double(state.iterations());
}

void BM_ProductPullPage(benchmark::State &state)
{
    measure(state, [](Demo &d, qint64 n) {
        const qint64 page = n % 997 + 1;
        d.get(QStringLiteral("/sync/pull"), {{QStringLiteral("entity"), QStringLiteral("products")}, {QStringLiteral("page"), QString::number(page)}});
    });
}
BENCHMARK(BM_ProductPullPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

// The products screen: 15 rows, each with its stock.
void BM_ProductListPage(benchmark::State &state)
{
    measure(state, [](Demo &d, qint64 n) {
        const qint64 page = n % 997 + 1;
        d.get(QStringLiteral("/products"), {{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("per_page"), QStringLiteral("15")}});
    });
}
BENCHMARK(BM_ProductListPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

// Writes with --data: each is on the disk before it is answered.
void BM_SignIn(benchmark::State &state)
{
    measure(state, [](Demo &d, qint64) {
        d.post(QStringLiteral("/auth/login"), json::object{{"email", "cashier@tavlino.test"}, {"password", "cashier1234"}});
    });
}
BENCHMARK(BM_SignIn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_SaleWrite(benchmark::State &state)
{
    static qint64 serial = 0;
    measure(state, [](Demo &d, qint64) {
        ++serial;
        d.post(QStringLiteral("/invoices"),
               json::object{{"uuid", "bench-sale-" + std::to_string(serial)},
                            {"type", "sale"},
                            {"warehouse_id", 1},
                            {"items", json::array{json::object{{"product_id", 1 + serial * 37 % kProducts}, {"quantity", 2}, {"unit_price", 15}},
                                                  json::object{{"product_id", 1 + serial * 91 % kProducts}, {"quantity", 1}, {"unit_price", 40}}}},
                            {"payments", json::array{json::object{{"method", "cash"}, {"amount", 70}}}}});
    });
}
BENCHMARK(BM_SaleWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ProductSaveWrite(benchmark::State &state)
{
    static qint64 serial = 0;
    measure(state, [](Demo &d, qint64) {
        ++serial;
        d.postForm(QStringLiteral("/products"), {{QStringLiteral("name"), QStringLiteral("New product %1").arg(serial)},
                                                 {QStringLiteral("sell_price"), QStringLiteral("25")},
                                                 {QStringLiteral("opening_stock"), QStringLiteral("12")},
                                                 {QStringLiteral("barcodes[0][barcode]"), ean13(629000000000 + serial)}});
    });
}
BENCHMARK(BM_ProductSaveWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// The import wizard sending a thousand rows, half of them products the store already has.
void BM_ImportThousandRows(benchmark::State &state)
{
    static qint64 serial = 0;
    measure(state, [](Demo &d, qint64) {
        json::array rows;
        for (int i = 0; i < 1000; ++i) {
            ++serial;
            const bool known = i % 2 == 0;
            rows.push_back(json::object{{"name", "Imported " + std::to_string(serial)},
                                        {"sell_price", 12.5},
                                        {"barcode", known ? ean(1 + serial * 13 % kProducts) : ean13(628000000000 + serial).toStdString()},
                                        {"category", "Imported"},
                                        {"quantity", 4}});
        }
        d.post(QStringLiteral("/products/import"), json::object{{"rows", std::move(rows)}});
    });
}
BENCHMARK(BM_ImportThousandRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A pull since a bookmark, with the few hundred stock rows the writes above changed: what
// every later sync asks for.
void BM_StockPullSinceABookmark(benchmark::State &state)
{
    measure(state, [](Demo &d, qint64) {
        d.get(QStringLiteral("/sync/pull"), {{QStringLiteral("entity"), QStringLiteral("stock")},
                                             {QStringLiteral("since"), QStringLiteral("2000-01-01T00:00:00.000Z")}});
    });
}
BENCHMARK(BM_StockPullSinceABookmark)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
