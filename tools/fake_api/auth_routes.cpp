#include "fake_server.h"
#include "routes.h"

namespace FakeApi {

namespace {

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
    for (const char *key : {"id", "name", "email", "default_branch_id", "is_owner"})
        if (const json::value *value = user.if_contains(key))
            out[key] = *value;
    if (const json::object *role = roleOf(state, user))
        out["role"] = role->contains("name") ? role->at("name") : json::value(nullptr);
    return out;
}

// The signed-in session's map: what sign-in and /bootstrap hand the client.
json::object sessionData(State &state, const json::object &user)
{
    json::object data;
    data["user"] = publicUser(state, user);
    data["tenant"] = state.record("tenant");
    const json::object *role = roleOf(state, user);
    const json::value *permissions = role ? role->if_contains("permissions") : nullptr;
    data["permissions"] = permissions ? *permissions : json::value(json::array());
    for (const char *table : {"branches", "warehouses", "cash_accounts", "expense_accounts"})
        data[table] = state.table(table);
    const json::value *onboarding = state.data().if_contains("needs_onboarding");
    data["needs_onboarding"] = onboarding && onboarding->is_bool() ? onboarding->get_bool() : false;
    return data;
}

json::object *userByEmail(State &state, const QString &email)
{
    for (json::value &row : state.table("users")) {
        json::object *user = row.if_object();
        const json::value *rowEmail = user ? user->if_contains("email") : nullptr;
        if (rowEmail && rowEmail->is_string()
            && qstr(rowEmail->get_string()).compare(email.trimmed(), Qt::CaseInsensitive) == 0)
            return user;
    }
    return nullptr;
}

QString textOf(const json::object &object, const char *key)
{
    const json::value *value = object.if_contains(key);
    return value && value->is_string() ? qstr(value->get_string()) : QString();
}

} // namespace

void installAuthRoutes(Server &server)
{
    server.route(
        QStringLiteral("POST"), QStringLiteral("/auth/login"),
        [](const Request &request, State &state) {
            const json::object body = request.jsonObject();
            json::object *user = userByEmail(state, textOf(body, "email"));
            const QString password = textOf(body, "password");
            if (!user || password.isEmpty() || textOf(*user, "password") != password) {
                const QString message = QStringLiteral("These credentials do not match our records.");
                return Response::error(422, message, json::object{{"email", json::array{jstr(message)}}});
            }
            const qint64 id = static_cast<qint64>(user->at("id").to_number<double>());
            json::object data;
            data["token"] = jstr(state.issueToken(id));
            for (auto &entry : sessionData(state, *user))
                data[entry.key()] = entry.value();
            return Response::ok(std::move(data));
        },
        Access::Public);

    server.route(QStringLiteral("GET"), QStringLiteral("/bootstrap"), [](const Request &request, State &state) {
        json::object *user = state.findById("users", *request.userId);
        if (!user)
            return Response::error(401, QStringLiteral("Unauthenticated."));
        return Response::ok(sessionData(state, *user));
    });
}

} // namespace FakeApi
