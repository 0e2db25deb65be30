/*
 * Supplies the two halves of an UnsureWrite check for a new contact: a look that lists matching
 * contacts, and a judge that compares the list from before the write with a later one. Both halves
 * own copies of what they need from the body.
 */
#include "features/contacts/data/contact_check.h"

#include "core/network/api_client.h"
#include "features/contacts/data/contact_rules.h"

namespace {

// Newest first, so a contact just made is on the first page however many share its name.
constexpr int kRecentContacts = 50;

// A plain coroutine over copies: a check's look outlives the form that made it.
QCoro::Task<json::object> lookContacts(ApiClient *api, json::object query)
{
    QCoro::Task<json::object> reading = api->get(QString::fromLatin1(ContactPaths::kContacts), std::move(query));
    co_return co_await std::move(reading);
}

} // namespace

namespace ContactCheck {

QString target(const json::object &body)
{
    const QString phone = Json::text(body, "phone");
    const QString type = Json::text(body, "type");
    // With type "customer" and phone "0100" this gives "customer phone:0100"; without a phone and
    // with the name "Ali" it gives "customer name:Ali".
    return phone.isEmpty() ? type + QStringLiteral(" name:") + Json::text(body, "name") : type + QStringLiteral(" phone:") + phone;
}

UnsureWrite::Check created(ApiClient &api, json::object body)
{
    const QString phone = Json::text(body, "phone");
    json::object query;
    query["type"] = Json::jstr(Json::text(body, "type"));
    query["search"] = Json::jstr(phone.isEmpty() ? Json::text(body, "name") : phone);
    query["sort"] = "created_at";
    query["dir"] = "desc";
    query["page"] = 1;
    query["per_page"] = kRecentContacts;
    UnsureWrite::Check check;
    // The query is copied for each call, so the look can be run more than once. Only the client is
    // held by pointer, and it must outlive the check.
    check.look = [api = &api, query] { return lookContacts(api, query); };
    check.judge = [body = std::move(body)](const std::optional<json::object> &before, const json::object &now) {
        return judge(body, before, now);
    };
    return check;
}

UnsureWrite::Verdict judge(const json::object &body, const std::optional<json::object> &before, const json::object &now)
{
    const json::array *rows = Json::arrayAt(now, "data");
    // A reply without a "data" array proves nothing either way.
    if (!rows)
        return UnsureWrite::Verdict::unclear();
    const json::array *earlier = before ? Json::arrayAt(*before, "data") : nullptr;
    // The search may return other contacts too, so a row counts only when both its name and its
    // phone equal those sent.
    return UnsureWrite::newRow(earlier, *rows, [&body](const json::object &row) {
        return Json::text(row, "name") == Json::text(body, "name") && Json::text(row, "phone") == Json::text(body, "phone");
    });
}

} // namespace ContactCheck
