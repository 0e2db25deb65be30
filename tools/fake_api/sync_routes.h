#pragma once

#include "fake_state.h"

#include <QString>

namespace FakeApi {

// What a test (or the demo) can script and read of the sync service. Everything lives in the
// state, so a copied state carries its script along.
namespace SyncControl {

// The operations the service accepted, in the order it accepted them: {"uuid", "entity",
// "payload", "received_at"}. An operation is accepted once however often it is pushed.
const json::array &accepted(State &state);

// Pushes of this operation are answered with `status` and `message` until `unreject`.
void reject(State &state, const QString &uuid, const QString &status, const QString &message);
void unreject(State &state, const QString &uuid);

// The `nth` push request from now (1 for the next) answers `status` with `message` and applies
// none of its operations.
void failPush(State &state, int nth, int status, const QString &message = QStringLiteral("Server error."));

// Rows per pulled page (100 unless set).
void setPageSize(State &state, qint64 rows);
// Freezes the "server_time" the service reports; the real UTC clock when never set.
void setServerTime(State &state, const QString &time);
// The service's time now, in the form of "server_time", "updated_at" and "deleted_at".
QString serverTime(State &state);

} // namespace SyncControl

} // namespace FakeApi
