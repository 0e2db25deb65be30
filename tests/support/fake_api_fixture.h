#pragma once

#include "core/errors/api_exception.h"
#include "core/network/api_client.h"
#include "fake_server.h"
#include "support/await_task.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace TestSupport {

// Lets the server's held answers through and waits until `client` has read them: a late answer
// has then arrived, and whatever it set off without waiting for more has run.
inline testing::AssertionResult releaseHeldAndRead(FakeApi::Server &server, ApiClient &client)
{
    int read = 0;
    const QMetaObject::Connection counting = QObject::connect(
        client.findChild<QNetworkAccessManager *>(), &QNetworkAccessManager::finished, [&read] { ++read; });
    const int held = server.releaseHeld();
    const bool arrived = QTest::qWaitFor([&] { return read >= held; }, 5000);
    QObject::disconnect(counting);
    QCoreApplication::processEvents();
    if (held == 0)
        return testing::AssertionFailure() << "no answer was held";
    if (!arrived)
        return testing::AssertionFailure() << "the held answers did not arrive";
    return testing::AssertionSuccess();
}

} // namespace TestSupport

// A fake service on a free loopback port and a client pointed at it.
class FakeApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = makeServer();
        server->start();
        client = std::make_unique<ApiClient>(server->origin());
    }

    void TearDown() override
    {
        client.reset();
        server.reset();
    }

    // A case whose network must fail on the wire makes a FlakyServer here.
    virtual std::unique_ptr<FakeApi::Server> makeServer() { return std::make_unique<FakeApi::Server>(); }

    // Signs a seeded user in on the server side and hands the token to the client.
    QString signIn(qint64 userId = 1)
    {
        const QString token = server->state().issueToken(userId);
        client->setToken(token);
        return token;
    }

    std::unique_ptr<FakeApi::Server> server;
    std::unique_ptr<ApiClient> client;
};

// A route test's client: signed in as the seeded owner, in English, posting JSON.
class FakeApiRoutesTest : public FakeApiTest
{
protected:
    void SetUp() override
    {
        FakeApiTest::SetUp();
        signIn();
        client->setAcceptLanguage(QStringLiteral("en"));
    }

    json::object post(const QString &path, json::object body = {})
    {
        return TestSupport::await(client->post(path, json::value(std::move(body))));
    }
    // The error a post is refused with, or nothing when it is taken.
    std::optional<ApiException> refusal(const QString &path, json::object body = {})
    {
        try {
            post(path, std::move(body));
        } catch (const ApiException &error) {
            return error;
        }
        return std::nullopt;
    }
};
