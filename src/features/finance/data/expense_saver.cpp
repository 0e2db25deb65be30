#include "features/finance/data/expense_saver.h"

#include "core/errors/api_exception.h"
#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/sync/sync_service.h"
#include "features/finance/data/finance_rules.h"

namespace {

bool isOffline(const std::optional<ApiException> &failure)
{
    return failure && failure->statusCode() == 0;
}

bool isCashShort(const std::optional<ApiException> &failure)
{
    return failure && failure->code() == QLatin1String(ExpenseKeys::kCashShort.data(), ExpenseKeys::kCashShort.size());
}

} // namespace

// Tasks are made before they are awaited: this compiler destroys the temporaries of an
// argument list inside a co_await expression twice.
QCoro::Task<ExpenseSaver::Outcome> ExpenseSaver::save(json::object body, Confirm confirm, Lost lost)
{
    const QString path = QString::fromLatin1(FinancePaths::kExpenses);
    const QString uuid = Json::text(body, ExpenseKeys::kUuid);
    // The body as last sent: after a confirmed overdraft it carries the confirmation, and only
    // that body would be accepted when the outbox pushes it later.
    json::object sent = body;
    std::optional<ApiException> failure;
    // Signed out and into another store while a request or the question was on its way: this
    // expense is the previous store's. It is neither sent to the new store's service (the
    // client now speaks for it) nor queued in its outbox, and the sheet says it was not kept.
    const quint64 store = m_outbox.generation();
    const auto checkStore = [&] {
        if (m_outbox.generation() != store)
            throw AppException(AppError::storeChanged);
    };
    try {
        QCoro::Task<json::object> posting = m_client.post(path, json::value(sent));
        co_await std::move(posting);
        co_return Outcome::sent;
    } catch (const ApiException &error) {
        failure = error;
    }

    if (isCashShort(failure)) {
        checkStore();
        QCoro::Task<std::optional<bool>> asking = confirm(failure->message());
        const std::optional<bool> confirmed = co_await std::move(asking);
        if (!confirmed || !*confirmed)
            co_return Outcome::cancelled;
        checkStore();
        sent[ExpenseKeys::kConfirmOverdraft] = true;
        failure.reset();
        try {
            QCoro::Task<json::object> resending = m_client.post(path, json::value(sent));
            co_await std::move(resending);
            co_return Outcome::sent;
        } catch (const ApiException &error) {
            failure = error;
        }
    }

    if (isOffline(failure)) {
        // Kept in doubt for the store it was sent for, whoever holds the device by now.
        if (failure->outcomeUnknown() && lost)
            lost(sent);
        checkStore();
        // Said queued only once it is on the disk.
        QCoro::Task<QString> queueing = m_outbox.enqueue(QString::fromLatin1(ExpenseKeys::kEntity), sent, uuid);
        co_await std::move(queueing);
        co_return Outcome::queued;
    }
    throw *failure;
}
