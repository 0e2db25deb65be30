/*
 * Runs the demo server program as a child process and checks that the writes it has answered are
 * still there after a SIGKILL. One test starts the server three times on the same temporary
 * directory, so that directory is what carries state from run to run. The sign-in token, the first
 * stock figure and the new product's id are kept outside the blocks, because the later runs are
 * compared with them. A run has to be dead before the next one starts on the same data.
 */
#include "core/errors/api_exception.h"
#include "core/network/api_client.h"
#include "support/await_task.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using TestSupport::await;

namespace {

// The built demo program on a free port, keeping its state in `data`.
class DemoServer
{
public:
    // Returns once the program has printed its address, or gives up when it exits or 30 seconds
    // pass. On giving up the origin stays empty, so a test has to check origin() before it builds
    // a client.
    explicit DemoServer(const QString &data)
    {
        m_process.setProgram(QStringLiteral(TAVLINO_BINARY_DIR "/tavlino-demo-server"));
        // Port 0 lets the system pick a free port, so the real one is known only from what the
        // program prints.
        m_process.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), data});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        static const QRegularExpression listening(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
        QByteArray out;
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
            // Waits at most 100 ms at a time, so an early exit or the deadline is noticed soon.
            // The pattern is tried on all the output so far, not just on the last piece.
            m_process.waitForReadyRead(100);
            out += m_process.readAllStandardOutput();
            if (const QRegularExpressionMatch match = listening.match(QString::fromUtf8(out)); match.hasMatch()) {
                m_origin = match.captured(1);
                break;
            }
        }
    }
    // Does nothing more when the test has already called kill().
    ~DemoServer() { kill(); }

    const QString &origin() const { return m_origin; }
    // SIGKILL: no chance to save anything on the way out.
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        // Waits for the process to end, so the next server does not open the directory while this
        // one still runs.
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
    QString m_origin;
};

// The cash paid equals the sale's total at a unit price of 10: a quantity of 3 is paid with 30.
json::object sale(const char *uuid, double quantity)
{
    return json::object{{"uuid", uuid},
                        {"type", "sale"},
                        {"warehouse_id", 1},
                        {"items", json::array{json::object{{"product_id", 2}, {"quantity", quantity}, {"unit_price", 10}}}},
                        {"payments", json::array{json::object{{"method", "cash"}, {"amount", 10 * quantity}}}}};
}

double stockIn(ApiClient &client, qint64 product, const char *warehouse)
{
    // Stock is keyed by the warehouse id as text, so warehouse 1 of a sale is looked up here as
    // "1".
    const json::object reply = await(client.get(QStringLiteral("/products/%1").arg(product)));
    return reply.at("data").at("stock").at(warehouse).to_number<double>();
}

} // namespace

TEST(DemoServer, KeepsEveryWriteThroughAKill)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    QString token;
    double stockBefore = 0;
    qint64 savedId = 0;
    {
        DemoServer server(data.path());
        ASSERT_FALSE(server.origin().isEmpty()) << "the demo server did not start";
        ApiClient client(server.origin());
        const json::object signedIn = await(client.post(
            QStringLiteral("/auth/login"), json::object{{"email", "owner@tavlino.test"}, {"password", "owner1234"}}));
        token = Json::text(signedIn.at("data").as_object(), "token");
        client.setToken(token);
        // Read before the first sale, since the later checks are differences from it and not fixed
        // figures.
        stockBefore = stockIn(client, 2, "1");
        await(client.post(QStringLiteral("/invoices"), sale("kill-1", 3)));
        const json::object saved = await(client.multipart(
            QStringLiteral("/products"), json::object{{"name", "Killed cheese"}, {"sell_price", "45"}, {"barcodes[0][barcode]", "6229999000017"}}));
        savedId = Json::integer(saved.at("data").as_object(), "id");
        // Both writes have been answered by now, so they must outlast a kill that follows at once.
        server.kill();
    }
    {
        DemoServer server(data.path());
        ASSERT_FALSE(server.origin().isEmpty()) << "the demo server did not start again";
        ApiClient client(server.origin());
        client.setToken(token); // the session survived too
        EXPECT_NO_THROW(await(client.get(QStringLiteral("/bootstrap"))));
        EXPECT_DOUBLE_EQ(stockIn(client, 2, "1"), stockBefore - 3);
        const json::object product = await(client.get(QStringLiteral("/products/%1").arg(savedId)));
        EXPECT_EQ(Json::text(product.at("data").as_object(), "name"), QStringLiteral("Killed cheese"));
        const json::object found = await(client.get(QStringLiteral("/products"), json::object{{"search", "6229999000017"}}));
        EXPECT_EQ(found.at("data").as_array().size(), 1u);

        // The sale is known by its uuid: sent again it is not sold twice.
        await(client.post(QStringLiteral("/invoices"), sale("kill-1", 3)));
        // Still 3 less and not 6, although the same sale has now been posted twice.
        EXPECT_DOUBLE_EQ(stockIn(client, 2, "1"), stockBefore - 3);
        // A write after the restart lands on the folded snapshot and outlives a second kill.
        await(client.post(QStringLiteral("/invoices"), sale("kill-2", 1)));
        server.kill();
    }
    DemoServer server(data.path());
    ASSERT_FALSE(server.origin().isEmpty());
    ApiClient client(server.origin());
    client.setToken(token);
    // Sales of 3 and 1 make 4: the first has come through two kills, the second through one.
    EXPECT_DOUBLE_EQ(stockIn(client, 2, "1"), stockBefore - 4);
    EXPECT_EQ(Json::text(await(client.get(QStringLiteral("/products/%1").arg(savedId))).at("data").as_object(), "name"),
              QStringLiteral("Killed cheese"));
}
