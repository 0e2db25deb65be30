/*
 * Takes support messages and lists them, and serves the audit trail as a second paged list. A
 * posted ticket is appended to the same table the ticket list reads from, so it shows up there
 * without further steps.
 */
#include "fake_server.h"
#include "list_routes.h"
#include "route_helpers.h"
#include "routes.h"
#include "sync_routes.h"

namespace FakeApi {

namespace {

constexpr auto kTickets = "tickets";
constexpr auto kAudit = "audit";

Response createTicket(const Request &request, State &state)
{
    const json::object body = request.jsonObject();
    // Trimming comes before the checks, so text made of spaces alone is refused as empty, and what
    // is stored has no blanks around it.
    const QString subject = textOf(body, "subject").trimmed();
    const QString message = textOf(body, "body").trimmed();
    if (subject.isEmpty())
        return invalid("subject", QStringLiteral("The subject field is required."));
    if (message.isEmpty())
        return invalid("body", QStringLiteral("The body field is required."));
    // A new ticket starts open with a null reply. The stored row is also the answer, so the client
    // learns the id and time given to it.
    json::object &row = state.append(kTickets, json::object{{"id", state.nextId(kTickets)},
                                                            {"subject", jstr(subject)},
                                                            {"body", jstr(message)},
                                                            {"status", "open"},
                                                            {"created_at", jstr(SyncControl::serverTime(state))},
                                                            {"reply", nullptr},
                                                            {"user_id", *request.userId}});
    return Response::ok(row, QStringLiteral("Your message has been sent. We will get back to you soon."));
}

} // namespace

void installSupportRoutes(Server &server)
{
    // Newest first until the user picks an order, as a support inbox reads.
    ListControl::servePaged(server, QStringLiteral("/tickets"), kTickets,
                            {.dateField = "created_at", .defaultSort = "created_at", .defaultDescending = true});
    server.route(QStringLiteral("POST"), QStringLiteral("/tickets"), createTicket);
    ListControl::servePaged(server, QStringLiteral("/audit"), kAudit, auditListOptions());
}

} // namespace FakeApi
