/*
 * Fetches pictures from the fixture's fake server, whose injected faults decide each answer. The
 * tests check that the session's headers stay off the request, that addresses which are not web
 * ones are refused before anything is sent, and that failed fetches arrive as ApiException with a
 * telling status.
 */
#include "core/errors/api_exception.h"
#include "core/network/remote_fetch.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"

#include <gtest/gtest.h>

using FakeApi::Fault;
using FakeApi::Response;
using TestSupport::await;
using namespace std::chrono_literals;

namespace {

class RemoteFetchTest : public FakeApiTest
{
protected:
    // Faults are injected for /pictures/1, without the /backend/api prefix used here.
    QUrl pictureUrl() const { return QUrl(server->origin() + QStringLiteral("/backend/api/pictures/1")); }
    RemoteFetch fetch;
};

} // namespace

TEST_F(RemoteFetchTest, FetchesBytesWithoutTheSessionHeaders)
{
    // Length given explicitly: 8 signature bytes and 9 of text make 17.
    const QByteArray png("\x89PNG\r\n\x1a\n-picture-", 17);
    server->inject("GET", "/pictures/1", Fault::answer(200, png, "image/png"));
    // Gives the session a token and branch, so that their absence from the request means
    // something.
    client->setToken(QStringLiteral("secret-token"));
    client->setBranchId(2);

    EXPECT_EQ(await(fetch.get(pictureUrl(), 2s)), png);
    const FakeApi::Request &sent = server->lastRequest();
    EXPECT_FALSE(sent.header("Authorization"));
    EXPECT_FALSE(sent.header("X-Branch-Id"));
    EXPECT_FALSE(sent.header("Cookie"));
}

TEST_F(RemoteFetchTest, RefusesAddressesThatAreNotWeb)
{
    for (const char *url : {"file:///etc/passwd", "ftp://127.0.0.1/x.png", "data:image/png;base64,AAAA", "/relative.png"})
        EXPECT_THROW(await(fetch.get(QUrl(QString::fromLatin1(url)), 1s)), std::invalid_argument) << url;
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(RemoteFetchTest, FailuresAreApiFailures)
{
    struct Case
    {
        const char *name;
        Fault fault;
        // 0 where no complete answer came; an oversized body keeps the 200 it arrived with.
        int status;
        // Only the stalled reply is meant to run out of time; the others get room for a
        // loaded machine, where a short deadline would cut a prompt answer too.
        std::chrono::milliseconds timeout;
    };
    const Case cases[] = {
        {"not found", Fault::answer(404, "<html>missing</html>", "text/html"), 404, 10s},
        {"too large", Fault::answer(200, QByteArray(64 * 1024, 'x'), "image/png"), 200, 10s},
        {"stalled", Fault::stall(), 0, 150ms},
        {"dropped", Fault::drop(), 0, 10s},
    };
    for (const Case &c : cases) {
        server->clearFaults();
        server->inject("GET", "/pictures/1", c.fault);
        try {
            // The cap is 16384 bytes, which the 65536-byte body exceeds.
            await(fetch.get(pictureUrl(), c.timeout, 16 * 1024));
            ADD_FAILURE() << c.name << ": fetched";
        } catch (const ApiException &error) {
            EXPECT_EQ(error.statusCode(), c.status) << c.name;
        }
    }
}
