#include "core/network/unsure_write.h"

#include "core/errors/api_exception.h"

#include <QHash>

#include <exception>

UnsureWrite::UnsureWrite() : m_doubt(std::make_shared<std::optional<Doubt>>())
{
}

namespace {

QByteArray rowIdentity(const json::object &row)
{
    if (const json::value *id = Json::find(row, "id"); id && !id->is_null())
        return "id:" + Json::write(*id);
    return Json::write(json::value(row));
}

} // namespace

UnsureWrite::Verdict UnsureWrite::newRow(const json::array *before, const json::array &now,
                                         const std::function<bool(const json::object &)> &matches)
{
    // Counted, not merely collected: two rows alike in every field are two payments.
    QHash<QByteArray, int> seen;
    if (before)
        for (const json::value &row : *before)
            if (row.is_object())
                ++seen[rowIdentity(row.get_object())];
    bool anyMatch = false;
    for (const json::value &value : now) {
        if (!value.is_object())
            continue;
        const json::object &row = value.get_object();
        int &count = seen[rowIdentity(row)];
        const bool isNew = count == 0;
        if (!isNew)
            --count;
        if (!matches(row))
            continue;
        anyMatch = true;
        if (before && isNew)
            return Verdict::landed(row);
    }
    if (before || !anyMatch)
        return Verdict::absent();
    return Verdict::unclear();
}

bool UnsureWrite::inDoubt() const
{
    return m_doubt->has_value();
}

// Tasks are made before they are awaited: this compiler destroys the temporaries of an argument
// list inside a co_await expression twice.
QCoro::Task<UnsureWrite::Settlement> UnsureWrite::settle(Ask ask) const
{
    const std::shared_ptr<std::optional<Doubt>> doubt = m_doubt;
    if (!doubt->has_value())
        co_return Settlement{Settled::clear, {}};
    const Doubt held = **doubt;
    Verdict verdict = Verdict::unclear();
    try {
        QCoro::Task<json::object> looking = held.check.look();
        const json::object now = co_await std::move(looking);
        verdict = held.check.judge(held.before, now);
    } catch (const ApiException &error) {
        // Without the service nothing can be learnt, and nothing may be sent yet.
        if (error.statusCode() == 0)
            throw;
    } catch (const std::exception &) {
        // A refused or unreadable look tells nothing either way: the user decides.
    }
    if (!doubt->has_value())
        co_return Settlement{Settled::clear, {}};
    switch (verdict.kind) {
    case Verdict::Kind::landed:
        doubt->reset();
        co_return Settlement{Settled::landed, std::move(verdict.record)};
    case Verdict::Kind::absent:
        doubt->reset();
        co_return Settlement{Settled::sendAgain, {}};
    case Verdict::Kind::unclear: break;
    }
    bool again = false;
    if (ask) {
        QCoro::Task<bool> asking = ask(held.check.what);
        again = co_await std::move(asking);
    }
    if (!again)
        co_return Settlement{Settled::keptBack, {}};
    doubt->reset();
    co_return Settlement{Settled::sendAgain, {}};
}

QCoro::Task<json::object> UnsureWrite::send(Write write, Check check) const
{
    const std::shared_ptr<std::optional<Doubt>> doubt = m_doubt;
    std::optional<json::object> before;
    if (check.looksBefore) {
        try {
            QCoro::Task<json::object> looking = check.look();
            before = co_await std::move(looking);
        } catch (const ApiException &error) {
            // The write would not get through either, and would wait as long again.
            if (error.statusCode() == 0)
                throw;
        } catch (const std::exception &) {
            // The write is what the user asked for: it goes without the look (a user may
            // record a payment without the right to list them). Should its answer be lost, the
            // judge has no look before to compare with.
        }
    }
    try {
        QCoro::Task<json::object> writing = write();
        co_return co_await std::move(writing);
    } catch (const ApiException &error) {
        if (error.outcomeUnknown())
            *doubt = Doubt{std::move(check), std::move(before)};
        throw;
    }
}

QCoro::Task<UnsureWrite::Result> UnsureWrite::sendOnce(Write write, Check check, Ask ask) const
{
    const UnsureWrite self = *this;
    QCoro::Task<Settlement> settling = self.settle(std::move(ask));
    Settlement settlement = co_await std::move(settling);
    if (settlement.settled == Settled::landed)
        co_return Result{Outcome::alreadySaved, std::move(settlement.record)};
    if (settlement.settled == Settled::keptBack)
        co_return Result{Outcome::keptBack, {}};
    QCoro::Task<json::object> sending = self.send(std::move(write), std::move(check));
    json::object reply = co_await std::move(sending);
    co_return Result{Outcome::sent, std::move(reply)};
}
