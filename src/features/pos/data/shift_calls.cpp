#include "features/pos/data/shift_calls.h"

#include "core/network/api_client.h"

namespace {

// Shifts are told apart by when they opened: the one key of the current shift the sheet reads.
constexpr std::string_view kOpenedAt = "opened_at";

// A plain coroutine over copies: a check's look outlives the sheet that made it.
QCoro::Task<json::object> lookCurrentShift(ApiClient *api)
{
    QCoro::Task<json::object> reading = api->get(QString::fromLatin1(ShiftCalls::kCurrentPath));
    co_return co_await std::move(reading);
}

} // namespace

namespace ShiftCalls {

QString target(qint64 userId)
{
    return QStringLiteral("user:") + QString::number(userId);
}

UnsureWrite::Check check(ApiClient &api, std::optional<json::object> closing)
{
    UnsureWrite::Check made;
    made.looksBefore = false;
    made.look = [api = &api] { return lookCurrentShift(api); };
    made.judge = [closing = std::move(closing)](const std::optional<json::object> &, const json::object &now) {
        return judge(closing, now);
    };
    return made;
}

UnsureWrite::Verdict judge(const std::optional<json::object> &closing, const json::object &now)
{
    const json::value *data = Json::find(now, "data");
    if (!data || !(data->is_null() || data->is_object()))
        throw Json::FormatError("The current shift's reply holds neither a shift nor null");
    const json::object *open = data->if_object();
    if (!closing)
        return open ? UnsureWrite::Verdict::landed(*open) : UnsureWrite::Verdict::absent();
    if (open && Json::text(*open, kOpenedAt) == Json::text(*closing, kOpenedAt))
        return UnsureWrite::Verdict::absent();
    return UnsureWrite::Verdict::landed();
}

} // namespace ShiftCalls
