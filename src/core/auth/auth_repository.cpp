/*
 * Makes one request through the API client for each account operation and returns the part of the
 * reply that the caller needs. Signing in, registering, switching the user and the bootstrap call
 * give the data object, the two password recovery calls give the message, and the user list is
 * picked out item by item; the others return the whole reply. Nothing from a reply is kept here,
 * and a failure reaches the caller as an exception when it awaits the task.
 */
#include "core/auth/auth_repository.h"

#include "core/errors/platform_errors.h"
#include "core/network/api_client.h"

namespace {

QString path(const char *constant)
{
    return QString::fromLatin1(constant);
}

// Returns a copy, since the envelope is a temporary in the calls below and a pointer into it would
// not outlast the statement.
json::object dataOf(const json::object &envelope)
{
    if (const json::object *data = Json::objectAt(envelope, AuthRepository::kDataKey))
        return *data;
    throw DataFormatError(QStringLiteral("the reply carries no data object"));
}

// Unlike the data object, a missing message is no error: the result is then empty.
std::optional<QString> messageOf(const json::object &envelope)
{
    return Json::textOpt(envelope, AuthRepository::kMessageKey);
}

} // namespace

QCoro::Task<json::object> AuthRepository::bootstrap()
{
    co_return dataOf(co_await m_api->get(path(kBootstrapPath)));
}

// The texts are taken by value so that the coroutine holds its own copies while it waits;
// references could dangle by then.
QCoro::Task<json::object> AuthRepository::login(QString email, QString password, QString deviceName)
{
    json::object body;
    body[kEmailKey] = Json::jstr(email);
    body[kPasswordKey] = Json::jstr(password);
    body[kDeviceNameKey] = Json::jstr(deviceName);
    co_return dataOf(co_await m_api->post(path(kLoginPath), json::value(std::move(body))));
}

// The underscore is there because `register` is a reserved word in C++.
QCoro::Task<json::object> AuthRepository::register_(json::object body)
{
    co_return dataOf(co_await m_api->post(path(kRegisterPath), json::value(std::move(body))));
}

QCoro::Task<json::object> AuthRepository::switchUser(qint64 userId, QString pin)
{
    json::object body;
    body[kUserIdKey] = userId;
    body[kPinKey] = Json::jstr(pin);
    co_return dataOf(co_await m_api->post(path(kSwitchPath), json::value(std::move(body))));
}

QCoro::Task<json::object> AuthRepository::logout()
{
    co_return co_await m_api->post(path(kLogoutPath));
}

QCoro::Task<json::object> AuthRepository::setPin(QString pin)
{
    json::object body;
    body[kPinKey] = Json::jstr(pin);
    // The confirmation repeats the same value, so it cannot reveal a mistyped PIN; comparing two
    // entries is left to the caller. changePassword() and resetPassword() do likewise.
    body[kPinConfirmationKey] = Json::jstr(pin);
    co_return co_await m_api->post(path(kPinPath), json::value(std::move(body)));
}

QCoro::Task<json::object> AuthRepository::changePassword(QString current, QString password)
{
    json::object body;
    body[kCurrentPasswordKey] = Json::jstr(current);
    body[kPasswordKey] = Json::jstr(password);
    body[kPasswordConfirmationKey] = Json::jstr(password);
    co_return co_await m_api->post(path(kPasswordPath), json::value(std::move(body)));
}

QCoro::Task<std::optional<QString>> AuthRepository::forgotPassword(QString email)
{
    json::object body;
    body[kEmailKey] = Json::jstr(email);
    co_return messageOf(co_await m_api->post(path(kForgotPasswordPath), json::value(std::move(body))));
}

QCoro::Task<std::optional<QString>> AuthRepository::resetPassword(QString email, QString code, QString password)
{
    json::object body;
    body[kEmailKey] = Json::jstr(email);
    body[kCodeKey] = Json::jstr(code);
    body[kPasswordKey] = Json::jstr(password);
    body[kPasswordConfirmationKey] = Json::jstr(password);
    co_return messageOf(co_await m_api->post(path(kResetPasswordPath), json::value(std::move(body))));
}

QCoro::Task<QList<json::object>> AuthRepository::switchableUsers()
{
    // Kept in a named local because `list` points into it.
    const json::object envelope = co_await m_api->get(path(kSwitchableUsersPath));
    const json::array *list = Json::arrayAt(envelope, kDataKey);
    if (!list)
        throw DataFormatError(QStringLiteral("the reply carries no list of users"));
    QList<json::object> users;
    // Items that are not objects are skipped: an object, a null and an object give two users. An
    // empty list gives an empty result, and only a missing one throws.
    for (const json::value &item : *list)
        if (const json::object *user = item.if_object())
            users.append(*user);
    co_return users;
}
