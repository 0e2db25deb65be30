#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <boost/json.hpp>

#include <string>
#include <utility>

// The demo server holding a real shop's catalogue: 100,000 products and about a quarter of a
// million stock rows, in a seed folder made here, run as the program a newcomer starts (with
// --data), with a client signed in to it as the owner. Benchmarks that measure the server, or
// the till against it, share it.
namespace DemoShop {

namespace json = boost::json;

inline constexpr int kProducts = 100000;

// How the generated shop keeps its goods.
enum class Catalogue {
    // Every product on its own with one barcode, a pack code on every tenth.
    plain,
    // A shop of clothes and groceries: of every 20 products, one group in two colours and three
    // sizes (its parent and six variants, each variant with its own barcode) and 13 goods on
    // their own, most with a second barcode and every tenth with a pack code besides: about
    // 155,000 barcodes over the same 100,000 products.
    grouped,
};

// An EAN-13 of twelve digits and its check digit.
QString ean13(qint64 body);
// The main barcode of product `id` in the generated store; a group's parent has none in a
// grouped shop.
std::string ean(qint64 id);
// Whether product `id` is a group's parent (it is sold through its variants).
bool isGroup(Catalogue catalogue, qint64 id);
// How much of product `id` the generated store holds in `warehouse` (none when 0); a group's
// parent holds nothing of its own.
qint64 stockOf(qint64 id, qint64 warehouse, Catalogue catalogue = Catalogue::plain);
// Whether product `id` of the generated store is active.
bool isActive(qint64 id);

struct Reply
{
    int status = 0;
    json::value body;
};

class Server
{
public:
    // Writes the store and starts the program beside the benchmark (../tavlino-demo-server).
    explicit Server(Catalogue catalogue = Catalogue::plain);
    ~Server();

    const QString &origin() const { return m_origin; }
    // The owner's bearer token, for a client of the program's own that talks to it.
    const QByteArray &token() const { return m_token; }
    qint64 processId() const { return m_server.processId(); }
    // Seconds of CPU the server process has used, user and system.
    double cpuSeconds() const;

    Reply get(const QString &path, const QList<std::pair<QString, QString>> &query = {});
    Reply post(const QString &path, const json::value &body);
    Reply postForm(const QString &path, const QList<std::pair<QString, QString>> &fields);
    // Saves the product under another name, every other field as the server holds it.
    void rename(qint64 id, const QString &name);

private:
    QTemporaryDir m_seed;
    QTemporaryDir m_data;
    QProcess m_server;
    QString m_origin;
    QByteArray m_token;
    QNetworkAccessManager m_http;
};

// Seconds of CPU process `pid` has used, user and system; 0 once it is gone.
double processCpuSeconds(qint64 pid);
// Milliseconds of CPU the main thread of process `pid` has run, to the nanosecond the
// scheduler counts; 0 once it is gone.
double threadCpuMs(qint64 pid);

} // namespace DemoShop
