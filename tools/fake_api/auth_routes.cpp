/*
 * Signs users in and out, registers stores, resets passwords and handles PINs for the fake API,
 * and lets other route code reach the store a user belongs to. Handlers read the JSON body, refuse
 * it at the first bad field, and otherwise change rows of the state in place. Login, registration
 * and the cashier switch all end in signedIn, which puts a new token beside the same session map
 * that /bootstrap returns. Which store that map describes follows from the user's tenant, and
 * StoreAccess applies the same rule. A password reset needs two calls in order: the first stores a
 * code, the second uses it up.
 */
#include "fake_server.h"
#include "finance_routes.h"
#include "route_helpers.h"
#include "routes.h"
#include "store_access.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace FakeApi {

namespace {

// The seeded store lives at the top level of the state ("tenant", "branches", ...); further
// stores (a second seeded one, and every registered one) are rows of "stores", each holding
// the same members. A user belongs to the store of their "tenant_id", the seeded one when
// they have none.
constexpr auto kStoresTable = "stores";
// Each row pairs a lower-case email with a code; forgotPassword drops older rows for an address
// before adding one, so only the latest code works.
constexpr auto kResetsTable = "password_resets";
// The lists sessionData copies out of a store. Adding a name here sends that list to the client,
// as an empty array where the store lacks it.
constexpr const char *kStoreTables[] = {"branches", "warehouses", "cash_accounts", "expense_accounts"};
// Given to whoever registers a store. The new owner's permissions come from the row of "roles"
// with this id.
constexpr qint64 kOwnerRoleId = 1;
// Counted in QString characters. The two error messages spell out the 8 themselves, so they have
// to change along with this value.
constexpr int kMinPasswordLength = 8;

// Reads 0 for a member that is missing, null or not a number, so 0 means "no id" to the callers.
// The value passes through double, so 7 and 7.0 both give 7.
qint64 idOf(const json::object &row, const char *key = "id")
{
    const json::value *value = row.if_contains(key);
    return value && value->is_number() ? static_cast<qint64>(value->to_number<double>()) : 0;
}

// The dividing line between the two storage places: a tenant id equal to this one is read from the
// top level, a different one is looked up in "stores".
qint64 seededTenantId(State &state)
{
    return idOf(state.record("tenant"));
}

// With a seeded tenant of id 1, a user without "tenant_id" gives 1 and a user with "tenant_id" 2
// gives 2. A stored 0 counts as none.
qint64 tenantOf(State &state, const json::object &user)
{
    const qint64 own = idOf(user, "tenant_id");
    return own ? own : seededTenantId(state);
}

// Rows without a "tenant" object are passed over. The pointer leads into the table itself, so
// writes through it are kept, and it must not be held across an append to that table.
json::object *storeById(State &state, qint64 tenantId)
{
    for (json::value &row : state.table(kStoresTable)) {
        json::object *store = row.if_object();
        const json::value *tenant = store ? store->if_contains("tenant") : nullptr;
        if (tenant && tenant->is_object() && idOf(tenant->get_object()) == tenantId)
            return store;
    }
    return nullptr;
}

// Null when the user has no numeric "role_id" or no such role exists; callers then leave the role
// out and send no permissions.
const json::object *roleOf(State &state, const json::object &user)
{
    const json::value *roleId = user.if_contains("role_id");
    if (!roleId || !roleId->is_number())
        return nullptr;
    return state.findById("roles", static_cast<qint64>(roleId->to_number<double>()));
}

// The user as the client sees it: no password, no PIN.
json::object publicUser(State &state, const json::object &user)
{
    json::object out;
    // A list of what may go out, not of what to hide: a field added to users stays private until
    // it is named here. Members the user lacks are left out, not sent as null.
    for (const char *key : {"id", "name", "email", "default_branch_id", "is_owner"})
        if (const json::value *value = user.if_contains(key))
            out[key] = *value;
    // The client gets the role's name alone, not the role row with its permissions; a role without
    // a name gives null.
    if (const json::object *role = roleOf(state, user))
        out["role"] = role->contains("name") ? role->at("name") : json::value(nullptr);
    return out;
}

// The signed-in session's map: what sign-in and /bootstrap hand the client.
json::object sessionData(State &state, const json::object &user)
{
    json::object data;
    data["user"] = publicUser(state, user);
    const qint64 tenantId = tenantOf(state, user);
    // A null store stands for the seeded one, whose members are then read from the top level of
    // the state. The chart step further down relies on the same meaning.
    const json::object *store = tenantId == seededTenantId(state) ? nullptr : storeById(state, tenantId);
    const json::object &source = store ? *store : state.data();
    const json::value *tenant = source.if_contains("tenant");
    // Missing parts become an empty object or array here and below, so the client finds the same
    // shape for each store.
    data["tenant"] = tenant && tenant->is_object() ? *tenant : json::value(json::object());
    const json::object *role = roleOf(state, user);
    const json::value *permissions = role ? role->if_contains("permissions") : nullptr;
    data["permissions"] = permissions ? *permissions : json::value(json::array());
    for (const char *table : kStoreTables) {
        const json::value *rows = source.if_contains(table);
        data[table] = rows && rows->is_array() ? *rows : json::value(json::array());
    }
    // The seeded store keeps its boxes and expense types in its chart of accounts, so the
    // session shows the balances and types as the money routes left them.
    if (!store && FinanceControl::hasChart(state)) {
        // Overwrites what the loop above copied for these two keys, so it has to come after that
        // loop.
        data["cash_accounts"] = FinanceControl::cashAccounts(state);
        data["expense_accounts"] = FinanceControl::expenseAccounts(state);
    }
    const json::value *onboarding = source.if_contains("needs_onboarding");
    // Only a real boolean counts; a store without the member is taken as already set up.
    data["needs_onboarding"] = onboarding && onboarding->is_bool() ? onboarding->get_bool() : false;
    return data;
}

// The session members sit beside "token" at the top of the reply, not nested under a key of their
// own, so sessionData must not itself produce a "token" member.
Response signedIn(State &state, const json::object &user)
{
    json::object data;
    data["token"] = jstr(state.issueToken(idOf(user)));
    for (auto &entry : sessionData(state, user))
        data[entry.key()] = entry.value();
    return Response::ok(std::move(data));
}

// Ignores case and outer spaces in the address asked for. A blank address matches nobody; without
// that test it would match a user row whose email is empty. The first match wins, and
// registerStore uses this same search to refuse duplicates.
json::object *userByEmail(State &state, const QString &email)
{
    for (json::value &row : state.table("users")) {
        json::object *user = row.if_object();
        if (user && !email.trimmed().isEmpty()
            && textOf(*user, "email").compare(email.trimmed(), Qt::CaseInsensitive) == 0)
            return user;
    }
    return nullptr;
}

// Only an explicit false blocks a user; a missing or non-boolean "is_active" counts as active, so
// seeded rows need not carry it.
bool isActive(const json::object &user)
{
    const json::value *active = user.if_contains("is_active");
    return !active || !active->is_bool() || active->get_bool();
}

// The prefix is matched with its capital B and its space, seven characters in all, which is what
// mid(7) cuts off.
std::optional<QString> bearerOf(const Request &request)
{
    const std::optional<QByteArray> authorization = request.header("Authorization");
    if (!authorization || !authorization->startsWith("Bearer "))
        return std::nullopt;
    return QString::fromUtf8(authorization->mid(7).trimmed());
}

// The new-password rules shared by the password change and the reset.
std::optional<Response> newPasswordProblem(const json::object &body)
{
    // Length is tested before the confirmation, so a short password is reported as short even when
    // the two also differ. An empty result means the password may be stored.
    const QString password = textOf(body, "password");
    if (password.size() < kMinPasswordLength)
        return invalid("password", QStringLiteral("The password must be at least 8 characters."));
    if (textOf(body, "password_confirmation") != password)
        return invalid("password", QStringLiteral("The password confirmation does not match."));
    return std::nullopt;
}

Response login(const Request &request, State &state)
{
    const json::object body = request.jsonObject();
    json::object *user = userByEmail(state, textOf(body, "email"));
    const QString password = textOf(body, "password");
    // The null test must stay first, as the later ones read the user. An empty password is refused
    // outright, so it cannot match an account that has none stored. Each failure gives the same
    // message, which does not tell which part was wrong.
    if (!user || password.isEmpty() || textOf(*user, "password") != password || !isActive(*user))
        return invalid("email", QStringLiteral("These credentials do not match our records."));
    return signedIn(state, *user);
}

// Opens a new store with one branch, one warehouse and one cash drawer, owned by the new
// user; the store starts with onboarding to do.
Response registerStore(const Request &request, State &state)
{
    const json::object body = request.jsonObject();
    // Stops at the first blank field, in this order, and spaces alone count as blank. Nothing is
    // written until these checks and the two below have passed.
    for (const char *field : {"store_name", "name", "phone", "email", "password"})
        if (textOf(body, field).trimmed().isEmpty())
            return invalid(field, QStringLiteral("The %1 field is required.").arg(QLatin1String(field)));
    if (userByEmail(state, textOf(body, "email")))
        return invalid("email", QStringLiteral("The email has already been taken."));
    if (textOf(body, "password").size() < kMinPasswordLength)
        return invalid("password", QStringLiteral("The password must be at least 8 characters."));

    // Takes the highest tenant id in use, the seeded one included, and adds one: with a seeded 1
    // and stores 2 and 3, the new store gets 4.
    qint64 tenantId = seededTenantId(state);
    for (const json::value &row : state.table(kStoresTable))
        if (const json::value *tenant = row.is_object() ? row.get_object().if_contains("tenant") : nullptr)
            if (tenant->is_object())
                tenantId = std::max(tenantId, idOf(tenant->get_object()));
    ++tenantId;
    // Ids of the store's own rows are made from its tenant id, so stores never share one.
    const qint64 branchId = tenantId * 100 + 1;
    const QString businessType = textOf(body, "business_type").isEmpty() ? QStringLiteral("retail")
                                                                         : textOf(body, "business_type");

    json::object tenant{{"id", tenantId},
                        {"name", jstr(textOf(body, "store_name").trimmed())},
                        {"business_type", jstr(businessType)},
                        {"address", ""},
                        {"phone", jstr(textOf(body, "phone"))},
                        {"tax_number", nullptr},
                        {"commercial_register", nullptr},
                        {"logo_url", nullptr}};
    // The new store starts from a copy of the seeded store's settings; changing the copy leaves
    // the seeded ones as they were.
    const json::value *seededSettings = state.record("tenant").if_contains("settings");
    json::object newSettings = seededSettings && seededSettings->is_object() ? seededSettings->get_object() : json::object();
    // A new store has not chosen its kind yet: the set-up asks for it once.
    newSettings.erase("business_type_locked");
    tenant["settings"] = std::move(newSettings);
    json::object store{{"tenant", std::move(tenant)}, {"needs_onboarding", true}};
    store["branches"] = json::array{json::object{{"id", branchId}, {"name", "الفرع الرئيسي"}, {"is_active", true}}};
    store["warehouses"] = json::array{
        json::object{{"id", branchId}, {"branch_id", branchId}, {"name", "المخزن الرئيسي"}, {"is_default", true}}};
    store["cash_accounts"] = json::array{json::object{
        {"id", branchId}, {"branch_id", branchId}, {"name", "الخزينة"}, {"system_key", "cash"}, {"is_default", true}}};
    store["expense_accounts"] = json::array();
    // The store is moved into the table, so the local variable must not be read after this line.
    state.table(kStoresTable).push_back(std::move(store));

    // "tenant_id" is what ties the user to the store just added; without it tenantOf would place
    // them in the seeded one.
    json::object user{{"id", state.nextId("users")},
                      {"name", jstr(textOf(body, "name").trimmed())},
                      {"email", jstr(textOf(body, "email").trimmed())},
                      {"phone", jstr(textOf(body, "phone"))},
                      {"password", jstr(textOf(body, "password"))},
                      {"pin", nullptr},
                      {"role_id", kOwnerRoleId},
                      {"is_owner", true},
                      {"default_branch_id", branchId},
                      {"branch_ids", json::array{branchId}},
                      {"is_active", true},
                      {"tenant_id", tenantId}};
    // The table takes a copy and the reply is built from the local user, so no reference into the
    // grown array is needed.
    state.table("users").push_back(user);
    return signedIn(state, user);
}

// The cashier switch. A wrong PIN is a 422 with a field error: a 401 would end the session
// of the cashier who is still signed in at the till.
Response switchUser(const Request &request, State &state)
{
    const json::object body = request.jsonObject();
    // The user id is read without a test, so this handler depends on its route being one that
    // needs a signed-in caller. The same holds for the other handlers that use *request.userId.
    const json::object *caller = state.findById("users", *request.userId);
    const json::value *targetId = body.if_contains("user_id");
    json::object *target = targetId && targetId->is_number()
                               ? state.findById("users", static_cast<qint64>(targetId->to_number<double>()))
                               : nullptr;
    // Both users must belong to the same store. An unknown, inactive or foreign target gets one
    // and the same answer.
    if (!caller || !target || !isActive(*target) || tenantOf(state, *target) != tenantOf(state, *caller))
        return invalid("user_id", QStringLiteral("This user cannot take over this device."));
    // A user without a PIN cannot be switched to; otherwise an empty entry would equal the empty
    // stored value.
    const QString pin = textOf(*target, "pin");
    if (pin.isEmpty() || textOf(body, "pin") != pin)
        return invalid("pin", QStringLiteral("The PIN is incorrect."));
    return signedIn(state, *target);
}

// Lists the users switchUser would accept, given the right PIN: active, of the caller's store and
// with a PIN set. The caller is left out. The two sets of conditions should change together.
Response switchableUsers(const Request &request, State &state)
{
    const json::object *caller = state.findById("users", *request.userId);
    json::array users;
    for (const json::value &row : state.table("users")) {
        const json::object *user = row.if_object();
        if (!user || !caller || idOf(*user) == idOf(*caller) || !isActive(*user)
            || tenantOf(state, *user) != tenantOf(state, *caller) || textOf(*user, "pin").isEmpty())
            continue;
        users.push_back(publicUser(state, *user));
    }
    return Response::ok(std::move(users));
}

// Reports success even when the request carries no bearer token, as there is then nothing to
// revoke.
Response logout(const Request &request, State &state)
{
    if (const std::optional<QString> token = bearerOf(request))
        state.revokeToken(*token);
    return Response::ok(nullptr, QStringLiteral("Signed out."));
}

Response setPin(const Request &request, State &state)
{
    const json::object body = request.jsonObject();
    // The PIN is handled and stored as text, so 0042 keeps its leading zeros and its length of
    // four.
    const QString pin = textOf(body, "pin");
    static const QRegularExpression digits(QStringLiteral("^\\d{4,6}$"));
    if (!digits.match(pin).hasMatch())
        return invalid("pin", QStringLiteral("The PIN must be 4 to 6 digits."));
    if (textOf(body, "pin_confirmation") != pin)
        return invalid("pin", QStringLiteral("The PIN confirmation does not match."));
    json::object *user = state.findById("users", *request.userId);
    (*user)["pin"] = jstr(pin);
    return Response::ok(nullptr, QStringLiteral("PIN saved."));
}

Response changePassword(const Request &request, State &state)
{
    const json::object body = request.jsonObject();
    json::object *user = state.findById("users", *request.userId);
    // The current password is tested before the new one, so a caller who does not know it learns
    // nothing about the new-password rules.
    if (textOf(body, "current_password") != textOf(*user, "password"))
        return invalid("current_password", QStringLiteral("The current password is incorrect."));
    if (std::optional<Response> problem = newPasswordProblem(body))
        return *problem;
    (*user)["password"] = jstr(textOf(body, "password"));
    return Response::ok(nullptr, QStringLiteral("Password changed."));
}

Response forgotPassword(const Request &request, State &state)
{
    const QString email = textOf(request.jsonObject(), "email").trimmed();
    if (email.isEmpty())
        return invalid("email", QStringLiteral("The email field is required."));
    if (userByEmail(state, email)) {
        // bounded gives 0 to 999999, and the padding makes it six digits: 42 becomes "000042".
        // Codes are compared as text, so the zeros count.
        const QString code = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1000000), 6, 10, QLatin1Char('0'));
        json::array &resets = state.table(kResetsTable);
        // Erasing shifts the later rows, so the loop goes on from the iterator erase returns and
        // steps forward only when it keeps a row.
        for (auto it = resets.begin(); it != resets.end();)
            it = it->is_object() && textOf(it->get_object(), "email").compare(email, Qt::CaseInsensitive) == 0
                     ? resets.erase(it)
                     : it + 1;
        resets.push_back(json::object{{"email", jstr(email.toLower())}, {"code", jstr(code)}});
        // The demo has no mail: its console stands in for the user's inbox.
        qInfo("fake API: password reset code for %s: %s", qPrintable(email), qPrintable(code));
    }
    // The same answer for unknown addresses: the reply must not tell who has an account.
    return Response::ok(nullptr, QStringLiteral("If that address has an account, a reset code is on its way."));
}

Response resetPassword(const Request &request, State &state)
{
    const json::object body = request.jsonObject();
    const QString email = textOf(body, "email").trimmed();
    const QString code = textOf(body, "code").trimmed();
    json::array &resets = state.table(kResetsTable);
    // The row must match both address and code. A blank code never matches, not even a row that
    // lacks one.
    auto match = std::find_if(resets.begin(), resets.end(), [&](const json::value &row) {
        return row.is_object() && textOf(row.get_object(), "email").compare(email, Qt::CaseInsensitive) == 0
               && !code.isEmpty() && textOf(row.get_object(), "code") == code;
    });
    json::object *user = userByEmail(state, email);
    if (match == resets.end() || !user)
        return invalid("code", QStringLiteral("The code is invalid or has expired."));
    if (std::optional<Response> problem = newPasswordProblem(body))
        return *problem;
    // The code is used up only after the new password has passed its checks, so a user who typed
    // too short a one can try again with the same code. Nothing may be added to or removed from
    // the table between the search and this erase, or the iterator would no longer hold.
    resets.erase(match);
    (*user)["password"] = jstr(textOf(body, "password"));
    return Response::ok(nullptr, QStringLiteral("Your password has been reset."));
}

Response bootstrap(const Request &request, State &state)
{
    json::object *user = state.findById("users", *request.userId);
    // The user is looked up afresh on each call, so one who was removed or switched off while
    // signed in gets a 401 here even though the token was accepted.
    if (!user || !isActive(*user))
        return Response::error(401, QStringLiteral("Unauthenticated."));
    return Response::ok(sessionData(state, *user));
}

} // namespace

namespace StoreAccess {

namespace {

// Null means the seeded store, and the functions below build on that. A user id that is not found
// is treated as belonging to the seeded store.
json::object *ownStore(State &state, qint64 userId)
{
    const json::object *user = state.find("users", userId);
    const qint64 tenantId = user ? tenantOf(state, *user) : seededTenantId(state);
    return tenantId == seededTenantId(state) ? nullptr : storeById(state, tenantId);
}

} // namespace

bool isSeeded(State &state, qint64 userId)
{
    return ownStore(state, userId) == nullptr;
}

// Returns the live record, so changes made through the reference are kept in the state.
json::object &tenant(State &state, qint64 userId)
{
    json::object *store = ownStore(state, userId);
    if (!store)
        return state.record("tenant");
    // Indexing adds a null member when there is none; the next step turns it into an object, so
    // the reference returned is usable in either case.
    json::value &member = (*store)["tenant"];
    if (!member.is_object())
        member = json::object();
    return member.get_object();
}

// Finds a table by name in the user's own store: a top-level table for the seeded store, a member
// of the "stores" row for others. A missing list is created empty, so even a read can add a
// member.
json::array &rows(State &state, qint64 userId, std::string_view table)
{
    json::object *store = ownStore(state, userId);
    if (!store)
        return state.table(table);
    json::value &member = (*store)[jkey(table)];
    if (!member.is_array())
        member = json::array();
    return member.get_array();
}

} // namespace StoreAccess

// The four public routes serve callers who have no token yet. The rest leave access at its
// default, and all of them but logout read the caller's id without testing it.
void installAuthRoutes(Server &server)
{
    const QString post = QStringLiteral("POST");
    server.route(post, QStringLiteral("/auth/login"), login, Access::Public);
    server.route(post, QStringLiteral("/auth/register"), registerStore, Access::Public);
    server.route(post, QStringLiteral("/auth/forgot-password"), forgotPassword, Access::Public);
    server.route(post, QStringLiteral("/auth/reset-password"), resetPassword, Access::Public);
    server.route(post, QStringLiteral("/auth/switch"), switchUser);
    server.route(post, QStringLiteral("/auth/logout"), logout);
    server.route(post, QStringLiteral("/auth/pin"), setPin);
    server.route(post, QStringLiteral("/auth/password"), changePassword);
    server.route(QStringLiteral("GET"), QStringLiteral("/bootstrap"), bootstrap);
    server.route(QStringLiteral("GET"), QStringLiteral("/users/switchable"), switchableUsers);
}

} // namespace FakeApi
