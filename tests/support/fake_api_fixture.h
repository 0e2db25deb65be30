#pragma once

#include "core/network/api_client.h"
#include "fake_server.h"

#include <gtest/gtest.h>

#include <memory>

// A fake service on a free loopback port and a client pointed at it.
class FakeApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = std::make_unique<FakeApi::Server>();
        server->start();
        client = std::make_unique<ApiClient>(server->origin());
    }

    void TearDown() override
    {
        client.reset();
        server.reset();
    }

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
