#include "core/network/unsure_write.h"

#include "core/errors/api_exception.h"
#include "core/storage/local_db.h"
#include "core/utils/clock.h"

#include <QHash>

#include <exception>

namespace {

constexpr std::string_view kTenant = "tenant_id";
constexpr std::string_view kKind = "kind";
constexpr std::string_view kTarget = "target";
constexpr std::string_view kBody = "body";
constexpr std::string_view kAbout = "about";
constexpr std::string_view kWhat = "what";
constexpr std::string_view kAmount = "amount";
constexpr std::string_view kBefore = "before";
constexpr std::string_view kAt = "at";

QByteArray rowIdentity(const json::object &row)
{
    if (const json::value *id = Json::find(row, "id"); id && !id->is_null())
        return "id:" + Json::write(*id);
    return Json::write(json::value(row));
}

UnsureWrite::Kept keptFrom(const json::object &record)
{
    UnsureWrite::Kept kept;
    if (const json::object *body = Json::objectAt(record, kBody))
        kept.subject.body = *body;
    if (const json::object *about = Json::objectAt(record, kAbout))
        kept.subject.about = *about;
    kept.subject.what = Json::text(record, kWhat);
    kept.subject.amount = Json::numOpt(Json::find(record, kAmount));
    if (const json::object *before = Json::objectAt(record, kBefore))
        kept.before = *before;
    kept.at = QDateTime::fromString(Json::text(record, kAt), Qt::ISODateWithMs);
    return kept;
}

} // namespace

UnsureWrite::UnsureWrite(Place place, CheckOf checkOf, Guard guard)
    : m_place(std::move(place)), m_checkOf(std::move(checkOf)), m_guard(std::move(guard))
{
    Q_ASSERT(m_place.db);
}

QString UnsureWrite::keyOf(const Place &place)
{
    return QString::number(place.tenant) + QLatin1Char('|') + place.kind + QLatin1Char('|') + place.target;
}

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

std::optional<json::object> UnsureWrite::record() const
{
    return m_place.db->get(LocalDb::doubts, keyOf(m_place));
}

bool UnsureWrite::inDoubt() const
{
    return record().has_value();
}

std::optional<UnsureWrite::Kept> UnsureWrite::kept() const
{
    const std::optional<json::object> stored = record();
    if (!stored)
        return std::nullopt;
    return keptFrom(*stored);
}

void UnsureWrite::write(const Kept &kept) const
{
    json::object record;
    record[kTenant] = m_place.tenant;
    record[kKind] = Json::jstr(m_place.kind);
    record[kTarget] = Json::jstr(m_place.target);
    record[kBody] = kept.subject.body;
    record[kAbout] = kept.subject.about;
    record[kWhat] = Json::jstr(kept.subject.what);
    record[kAmount] = kept.subject.amount ? json::value(*kept.subject.amount) : json::value(nullptr);
    record[kBefore] = kept.before ? json::value(*kept.before) : json::value(nullptr);
    record[kAt] = Json::jstr(kept.at.toString(Qt::ISODateWithMs));
    m_place.db->put(LocalDb::doubts, keyOf(m_place), record);
}

void UnsureWrite::keep(Subject subject, std::optional<json::object> before) const
{
    const Clock &clock = m_place.clock ? *m_place.clock : Clock::system();
    write(Kept{std::move(subject), std::move(before), clock.now()});
}

void UnsureWrite::forget() const
{
    m_place.db->remove(LocalDb::doubts, keyOf(m_place));
}

bool UnsureWrite::stillMine() const
{
    return !m_guard || m_guard();
}

// Tasks are made before they are awaited: this compiler destroys the temporaries of an argument
// list inside a co_await expression twice.
QCoro::Task<UnsureWrite::Settlement> UnsureWrite::settle(Ask ask) const
{
    const UnsureWrite self = *this;
    const std::optional<json::object> stored = self.record();
    if (!stored)
        co_return Settlement{Settled::clear, {}};
    if (!self.stillMine())
        throw Abandoned();
    const Kept held = keptFrom(*stored);
    const Check check = self.m_checkOf(held.subject);
    Verdict verdict = Verdict::unclear();
    try {
        QCoro::Task<json::object> looking = check.look();
        const json::object now = co_await std::move(looking);
        verdict = check.judge(held.before, now);
    } catch (const ApiException &error) {
        // Without the service nothing can be learnt, and nothing may be sent yet.
        if (error.statusCode() == 0)
            throw;
    } catch (const std::exception &) {
        // A refused or unreadable look tells nothing either way: the user decides.
    }
    // The answer belongs to whoever pressed Save: once their sheet or session is gone it
    // settles nothing, and the doubt waits for the next Save of its store.
    if (!self.stillMine())
        throw Abandoned();
    // Another Save of the same write settled it meanwhile, or kept a new one: this press
    // sends nothing, and the next one meets what stands now.
    if (self.record() != stored)
        co_return Settlement{Settled::keptBack, {}};
    switch (verdict.kind) {
    case Verdict::Kind::landed:
        self.forget();
        co_return Settlement{Settled::landed, std::move(verdict.record)};
    case Verdict::Kind::absent:
        self.forget();
        co_return Settlement{Settled::sendAgain, {}};
    case Verdict::Kind::unclear: break;
    }
    bool again = false;
    if (ask) {
        QCoro::Task<bool> asking = ask(held.subject.what);
        again = co_await std::move(asking);
    }
    if (!self.stillMine())
        throw Abandoned();
    // Kept until the send the user chose has an answer of its own.
    co_return Settlement{again ? Settled::sendAgain : Settled::keptBack, {}, true};
}

QCoro::Task<json::object> UnsureWrite::send(Write write, Subject subject) const
{
    const UnsureWrite self = *this;
    if (!self.stillMine())
        throw Abandoned();
    const Check check = self.m_checkOf(subject);
    const std::optional<json::object> earlier = self.record();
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
        // A slow look may outlast the sheet, the session or its store: the write is theirs.
        if (!self.stillMine())
            throw Abandoned();
    }
    json::object reply;
    try {
        QCoro::Task<json::object> writing = write();
        reply = co_await std::move(writing);
    } catch (const ApiException &error) {
        // Kept for the store it was sent for, whoever is signed in by now.
        if (error.outcomeUnknown())
            self.keep(std::move(subject), std::move(before));
        throw;
    }
    if (earlier && self.record() == earlier)
        self.forget();
    co_return reply;
}

QCoro::Task<UnsureWrite::Result> UnsureWrite::sendOnce(Write write, Subject subject, Ask ask) const
{
    const UnsureWrite self = *this;
    try {
        QCoro::Task<Settlement> settling = self.settle(std::move(ask));
        Settlement settlement = co_await std::move(settling);
        if (settlement.settled == Settled::landed)
            co_return Result{Outcome::alreadySaved, std::move(settlement.record)};
        if (settlement.settled == Settled::keptBack)
            co_return Result{Outcome::keptBack, {}};
        QCoro::Task<json::object> sending = self.send(std::move(write), std::move(subject));
        json::object reply = co_await std::move(sending);
        co_return Result{Outcome::sent, std::move(reply)};
    } catch (const Abandoned &) {
    }
    co_return Result{Outcome::abandoned, {}};
}
