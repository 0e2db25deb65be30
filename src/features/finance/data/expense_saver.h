#pragma once

#include "core/utils/json.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class ApiClient;
class SyncService;

// Sends one expense, asks before booking an overdraft, and keeps it in the outbox when the
// service cannot be reached. It holds only the client and the outbox, which outlive every
// screen, so an expense that was handed over is sent or queued even when its sheet closes
// on the way.
class ExpenseSaver
{
public:
    enum class Outcome { sent, queued, cancelled };

    // Asked with the service's own words when the box is short. True: book it anyway; false:
    // leave it; none: nobody is there to answer any more (the sheet closed), so nothing is sent.
    using Confirm = std::function<QCoro::Task<std::optional<bool>>(QString message)>;

    ExpenseSaver(ApiClient &client, SyncService &outbox) : m_client(client), m_outbox(outbox) {}

    // Told the body as sent when it went out whole and its answer was lost: the service may
    // hold it, and the sheet keeps it in doubt for its store.
    using Lost = std::function<void(const json::object &sent)>;

    // Any failure other than a lost connection reaches the caller, and nothing is queued. One
    // that finds the device holding another store's data after an await raises AppException
    // (storeChanged): nothing more is sent or queued.
    QCoro::Task<Outcome> save(json::object body, Confirm confirm, Lost lost = {});

private:
    ApiClient &m_client;
    SyncService &m_outbox;
};
