/*
 * Generates a shop's products and stock as seed files, runs the demo server over them as a child
 * process and talks to it over HTTP as the signed-in owner. A product's fields follow from its id
 * by arithmetic, so a benchmark can work out a barcode or a quantity without asking the server.
 * Construction goes in a fixed order: write the store, start the process, read its address from
 * its output, log in for the token later requests carry. Requests block in a local event loop and
 * throw on failure, while the CPU readings come from /proc and give 0 when it cannot be opened.
 */
#include "demo_shop.h"

#include "fake_state.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <array>
#include <iterator>
#include <optional>
#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace DemoShop {

namespace {

// Ten minutes, the longest the Server constructor waits for the line that gives the address. It
// gives up sooner if the process ends.
constexpr int kStartDeadlineMs = 600000;

void writeJson(const QString &path, const json::value &value)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    const std::string text = json::serialize(value);
    file.write(text.data(), qint64(text.size()));
}

// How many warehouses hold rows of product `id`'s stock.
qint64 warehousesOf(qint64 id)
{
    // Ids 1 to 100,000 give 47,619 products with three rows and the rest with two: 247,619 rows in
    // a plain shop, just under the 250,000 that writeStore reserves. stockOf relies on the same
    // split, so the two cannot disagree about which rows exist.
    return id % 21 < 10 ? 3 : 2;
}

// A group in a grouped shop: its parent and then its variants, every size in every colour.
constexpr qint64 kGroupEvery = 20;
const char *const kSizes[] = {"S", "M", "L"};
const char *const kColours[] = {"أبيض", "أسود"};
constexpr qint64 kVariants = std::size(kSizes) * std::size(kColours);

// Where product `id` stands in its run of kGroupEvery: 0 is a group's parent, 1 to kVariants
// its variants.
qint64 placeInRun(qint64 id)
{
    // Ids start at 1, hence the subtraction: 1 and 21 are at place 0, 2 to 7 at places 1 to 6, and
    // 20 at place 19.
    return (id - 1) % kGroupEvery;
}

// The parent of product `id` when it is a variant in a grouped shop.
std::optional<qint64> parentOf(Catalogue catalogue, qint64 id)
{
    if (catalogue != Catalogue::grouped)
        return std::nullopt;
    // The place is also the distance back to the parent: id 27 is at place 6, so its parent is 21,
    // while 28 is at place 7, past the last variant, and stands alone.
    const qint64 place = placeInRun(id);
    return place >= 1 && place <= kVariants ? std::optional<qint64>(id - place) : std::nullopt;
}

json::object barcodeEntry(const std::string &code, int multiplier, const json::value &price, const json::value &label)
{
    return json::object{{"barcode", code}, {"multiplier", multiplier}, {"price", price}, {"label", label}};
}

// Shaped like the shipped seed's products and stock, at a shop's size.
void writeStore(const QString &dir, Catalogue catalogue)
{
    // The other seed files are copied as they are; only products and stock are generated, and they
    // are left out of the copy because they are written under the same names at the end.
    const QDir shipped(FakeApi::State::defaultSeedDir());
    for (const QString &name : shipped.entryList({QStringLiteral("*.json")}, QDir::Files))
        if (name != QLatin1String("products.json") && name != QLatin1String("stock.json"))
            QFile::copy(shipped.filePath(name), QDir(dir).filePath(name));
    static const char *const names[] = {"شاي العروسة ١٠٠ جم", "Cotton T-Shirt", "فول مدمس علبة وسط", "Rice 1 kg",
                                        "سكر أبيض ١ كجم", "Dish soap 750 ml", "جبنة رومي", "Instant coffee"};
    static const char *const groupNames[] = {"تيشيرت قطن", "Polo shirt", "بنطلون جينز", "Sport socks"};
    json::array products;
    products.reserve(kProducts);
    json::array stock;
    stock.reserve(kProducts * 5 / 2);
    for (qint64 id = 1; id <= kProducts; ++id) {
        const bool group = isGroup(catalogue, id);
        const std::optional<qint64> parent = parentOf(catalogue, id);
        // A variant is named, priced and filed as its group.
        const qint64 like = parent.value_or(id);
        // The plain name is built first and replaced when the product belongs to a group, so the
        // parent and its variants share a base name that ends in the parent's id.
        std::string name = std::string(names[id % 8]) + " " + std::to_string(id);
        json::object specs;
        if (group || parent)
            name = std::string(groupNames[(like / kGroupEvery) % std::size(groupNames)]) + " " + std::to_string(like);
        if (parent) {
            // Counts variants from 0, with the colour changing fastest: id 5 under parent 1 is
            // variant 3, so its size is 3 / 2 = 1, "M", and its colour 3 % 2 = 1, the second one.
            const qint64 variant = id - *parent - 1;
            const char *size = kSizes[variant / std::size(kColours)];
            const char *colour = kColours[variant % std::size(kColours)];
            name += std::string(" - ") + size + " / " + colour;
            specs = json::object{{"size", size}, {"color", colour}};
        }
        // A group's parent keeps this array empty, so no barcode leads to it.
        json::array barcodes;
        if (!group)
            barcodes.push_back(barcodeEntry(ean(id), 1, nullptr, nullptr));
        // The second code has a prefix of its own, 627 against 622, so it can't clash with a main
        // or a pack code.
        if (catalogue == Catalogue::grouped && !group && !parent && id % 5 != 0)
            barcodes.push_back(barcodeEntry(ean13(627000000000 + id).toStdString(), 1, nullptr, nullptr));
        // Pack codes use the ids just above the catalogue: product 10 gets ean(100010), which is
        // no product's main code. In a grouped shop multiples of 10 fall at places 9 and 19, so
        // each of them is a product on its own.
        if (id % 10 == 0 && !group && !parent)
            barcodes.push_back(barcodeEntry(ean(kProducts + id), 12, 120, "x12"));
        // Fields taken from `like` are the same across a group, those taken from `id` differ.
        // Variant 5 of group 1 sells at 10.5 like its parent, but costs 7.25 + 2.5 = 9.75 and has
        // its own SKU.
        products.push_back(json::object{
            {"id", id}, {"name", std::move(name)},
            {"sku", "SKU-" + std::to_string(100000 + id)}, {"barcodes", std::move(barcodes)},
            {"parent_id", parent ? json::value(*parent) : json::value(nullptr)}, {"type", "standard"},
            {"track_stock", true}, {"allow_negative", false},
            {"track_serials", false}, {"track_expiry", id % 7 == 0}, {"is_active", isActive(id)},
            {"is_favorite", id % 97 == 0}, {"category_id", 1 + like % 12}, {"brand_id", like % 3 ? json::value(1 + like % 8) : nullptr},
            {"unit_id", 1}, {"sell_price", 10 + double(like % 400) / 2}, {"cost_price", 7.25 + double(id % 300) / 2},
            {"wholesale_price", 9.5 + double(like % 350) / 2}, {"min_price", nullptr}, {"max_discount_percent", nullptr},
            {"tax_rate", 14}, {"reorder_level", 5}, {"image_url", nullptr}, {"specs", std::move(specs)},
            {"description", id % 4 ? json::value(nullptr) : json::value("Imported goods")}});
        // A group's parent is no goods on a shelf: it holds no stock of its own.
        for (qint64 warehouse = 1; !group && warehouse <= warehousesOf(id); ++warehouse)
            stock.push_back(json::object{{"product_id", id}, {"warehouse_id", warehouse}, {"quantity", stockOf(id, warehouse)}});
    }
    writeJson(QDir(dir).filePath(QStringLiteral("products.json")), json::object{{"products", std::move(products)}});
    writeJson(QDir(dir).filePath(QStringLiteral("stock.json")), json::object{{"stock", std::move(stock)}});
}

QNetworkRequest requestTo(const QUrl &url, const QByteArray &token)
{
    QNetworkRequest r(url);
    r.setRawHeader("Accept", "application/json");
    // The token is still empty during the login itself, so that request goes out without the
    // header.
    if (!token.isEmpty())
        r.setRawHeader("Authorization", "Bearer " + token);
    return r;
}

Reply wait(QNetworkReply *reply)
{
    // The reply finishes only while an event loop runs, so this one turns until it does. Other
    // events of the thread are handled meanwhile.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Reply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    std::error_code ec;
    out.body = json::parse(json::string_view(body.constData(), std::size_t(body.size())), ec);
    // With no answer from the server the status attribute is missing and reads as 0, so a broken
    // connection throws here too. So does a 2xx answer whose body is empty or not JSON.
    if (out.status < 200 || out.status >= 300 || ec)
        throw std::runtime_error("HTTP " + std::to_string(out.status) + ": " + body.left(300).toStdString());
    return out;
}

QString formText(const json::value &value)
{
    // Strings go without the quotes that serialize would put round them. A null would become the
    // text "null", so rename leaves nulls out before calling this.
    if (value.is_string())
        return QString::fromUtf8(value.get_string().data(), qsizetype(value.get_string().size()));
    if (value.is_bool())
        return value.get_bool() ? QStringLiteral("1") : QStringLiteral("0");
    return QString::fromStdString(json::serialize(value));
}

} // namespace

QString ean13(qint64 body)
{
    // Digits at odd indexes, counted from 0 on the left, weigh 3. For 622100000001 the sum is 6 +
    // 6 + 2 + 3 + 3 = 20, and the outer % 10 turns 10 - 0 into the check digit 0; 622100000002
    // gives 23 and so 7.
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

bool isGroup(Catalogue catalogue, qint64 id)
{
    return catalogue == Catalogue::grouped && placeInRun(id) == 0;
}

qint64 stockOf(qint64 id, qint64 warehouse, Catalogue catalogue)
{
    // A result of 0 doesn't prove there is no row: product 17 has one in warehouse 1 with (119 +
    // 1) % 60 = 0. Warehouses count from 1.
    return !isGroup(catalogue, id) && warehouse <= warehousesOf(id) ? (id * 7 + warehouse) % 60 : 0;
}

bool isActive(qint64 id)
{
    return id % 50 != 0;
}

Server::Server(Catalogue catalogue)
{
    // The application object has to exist by now: the program's path is taken from its directory,
    // and the login needs its event handling.
    QElapsedTimer timer;
    timer.start();
    writeStore(m_seed.path(), catalogue);
    std::fprintf(stderr, "store written in %.1f s\n", double(timer.elapsed()) / 1000);
    timer.restart();
    m_server.setProgram(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../tavlino-demo-server")));
    // Port 0 lets the system pick a free port, which is why the address has to be read from the
    // output.
    m_server.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"), m_seed.path(),
                           QStringLiteral("--data"), m_data.path()});
    // A benchmark that is stopped takes its server with it.
    m_server.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The modifier above runs in the child between fork and exec, so it must be set before this
    // call.
    m_server.start();
    static const QRegularExpression listening(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
    // Output is gathered across reads, since the awaited line may come in pieces or after others.
    QByteArray out;
    const QDeadlineTimer deadline(kStartDeadlineMs);
    while (m_origin.isEmpty() && !deadline.hasExpired() && m_server.state() != QProcess::NotRunning) {
        m_server.waitForReadyRead(100);
        out += m_server.readAllStandardOutput();
        if (const auto match = listening.match(QString::fromUtf8(out)); match.hasMatch())
            m_origin = match.captured(1);
    }
    if (m_origin.isEmpty())
        throw std::runtime_error("the demo server did not start: " + m_server.readAllStandardError().toStdString());
    std::fprintf(stderr, "demo server started with the store in %.1f s (%.1f s of its CPU)\n",
                 double(timer.elapsed()) / 1000, cpuSeconds());
    const Reply signedIn = post(QStringLiteral("/auth/login"),
                                json::object{{"email", "owner@tavlino.test"}, {"password", "owner1234"}});
    m_token = QByteArray(signedIn.body.at("data").at("token").as_string().c_str());
}

Server::~Server()
{
    // Waiting after the kill means the process is gone before the temporary folders it works in
    // are removed, which happens once this body ends.
    m_server.kill();
    m_server.waitForFinished();
}

double Server::cpuSeconds() const
{
    return processCpuSeconds(m_server.processId());
}

Reply Server::get(const QString &path, const QList<std::pair<QString, QString>> &query)
{
    QUrl url(m_origin + QStringLiteral("/backend/api") + path);
    QUrlQuery items;
    for (const auto &[key, value] : query)
        items.addQueryItem(key, value);
    url.setQuery(items);
    return wait(m_http.get(requestTo(url, m_token)));
}

Reply Server::post(const QString &path, const json::value &body)
{
    QNetworkRequest r = requestTo(QUrl(m_origin + QStringLiteral("/backend/api") + path), m_token);
    r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const std::string text = json::serialize(body);
    return wait(m_http.post(r, QByteArray(text.data(), qsizetype(text.size()))));
}

Reply Server::postForm(const QString &path, const QList<std::pair<QString, QString>> &fields)
{
    auto *parts = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value.toUtf8());
        parts->append(part);
    }
    QNetworkReply *reply = m_http.post(requestTo(QUrl(m_origin + QStringLiteral("/backend/api") + path), m_token), parts);
    // The parts must live until the upload is done. Owned by the reply, they are freed with it
    // when wait() disposes of it.
    parts->setParent(reply);
    return wait(reply);
}

void Server::rename(qint64 id, const QString &name)
{
    const QString path = QStringLiteral("/products/%1").arg(id);
    // Copied out, because the Reply holding the body is gone at the end of this statement.
    const json::object product = get(path).body.at("data").as_object();
    // A save clears these when they are not sent: they go back as they are.
    static constexpr std::array<std::string_view, 10> kKept{"sku", "category_id", "brand_id", "unit_id",
                                                            "wholesale_price", "min_price", "max_discount_percent",
                                                            "description", "barcodes", "specs"};
    QList<std::pair<QString, QString>> fields{{QStringLiteral("name"), name}};
    for (const std::string_view key : kKept) {
        const json::value *value = product.if_contains(key);
        if (!value || value->is_null())
            continue;
        const QString field = QString::fromLatin1(key.data(), qsizetype(key.size()));
        // Nested values are flattened into bracketed field names: a row of barcodes becomes
        // barcodes[0][barcode] and barcodes[0][multiplier], and a map such as specs becomes
        // specs[size]. Rows have to be objects, or as_object throws.
        if (const json::array *rows = value->if_array()) {
            for (std::size_t i = 0; i < rows->size(); ++i)
                for (const auto &entry : (*rows)[i].as_object())
                    if (!entry.value().is_null())
                        fields.append({QStringLiteral("%1[%2][%3]").arg(field).arg(i).arg(QString::fromUtf8(
                                           entry.key().data(), qsizetype(entry.key().size()))),
                                       formText(entry.value())});
        } else if (const json::object *map = value->if_object()) {
            for (const auto &entry : *map)
                fields.append({QStringLiteral("%1[%2]").arg(field, QString::fromUtf8(entry.key().data(), qsizetype(entry.key().size()))),
                               formText(entry.value())});
        } else {
            fields.append({field, formText(*value)});
        }
    }
    postForm(path, fields);
}

double processCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The program's name stands in brackets and may itself hold spaces or a bracket, so fields are
    // counted from after the last one. The 3rd field is then index 0, which puts the 14th and 15th
    // at 11 and 12.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are the 14th and 15th fields; the state (3rd) is the first after the name.
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    // The kernel counts in clock ticks: at 100 a second, 250 ticks are 2.5 s.
    return ticks / double(sysconf(_SC_CLK_TCK));
}

double threadCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The first figure is the time run in nanoseconds, so 2,500,000 gives 2.5 ms.
    return stat.readAll().split(' ').value(0).toDouble() / 1e6;
}

} // namespace DemoShop
