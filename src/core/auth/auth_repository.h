/*
 * Declares the calls that sign people in and out, change their credentials and list the users who
 * can be switched to, each a coroutine, around one borrowed ApiClient. The endpoint paths and JSON
 * member names are public constants, so a caller that prepares a request body itself uses the same
 * spelling; SessionCubit does so for the device name in a registration. No session state is kept
 * here: the sign-in calls hand back a JSON object, and SessionCubit turns it into a session,
 * stores it and sets the token.
 */
#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

class ApiClient;

// The sign-in service calls. Failures are the client's ApiException; a reply whose "data" is
// not what the call needs is a DataFormatError.
class AuthRepository
{
public:
    static constexpr const char *kBootstrapPath = "/bootstrap";
    static constexpr const char *kLoginPath = "/auth/login";
    static constexpr const char *kRegisterPath = "/auth/register";
    static constexpr const char *kSwitchPath = "/auth/switch";
    static constexpr const char *kLogoutPath = "/auth/logout";
    static constexpr const char *kPinPath = "/auth/pin";
    static constexpr const char *kPasswordPath = "/auth/password";
    static constexpr const char *kForgotPasswordPath = "/auth/forgot-password";
    static constexpr const char *kResetPasswordPath = "/auth/reset-password";
    static constexpr const char *kSwitchableUsersPath = "/users/switchable";

    static constexpr const char *kEmailKey = "email";
    static constexpr const char *kPasswordKey = "password";
    static constexpr const char *kPasswordConfirmationKey = "password_confirmation";
    static constexpr const char *kCurrentPasswordKey = "current_password";
    static constexpr const char *kDeviceNameKey = "device_name";
    static constexpr const char *kUserIdKey = "user_id";
    static constexpr const char *kPinKey = "pin";
    static constexpr const char *kPinConfirmationKey = "pin_confirmation";
    static constexpr const char *kCodeKey = "code";
    static constexpr const char *kDataKey = "data";
    static constexpr const char *kMessageKey = "message";

    // The client is borrowed, not owned, and must outlive this object and every copy, since
    // copying copies the pointer.
    explicit AuthRepository(ApiClient &api) : m_api(&api) {}

    QCoro::Task<json::object> bootstrap();
    // By-value parameters are kept in the coroutine frame, so they stay valid across a suspension
    // after the caller's strings are gone.
    QCoro::Task<json::object> login(QString email, QString password, QString deviceName);
    // "register" is a C++ keyword.
    QCoro::Task<json::object> register_(json::object body);
    QCoro::Task<json::object> switchUser(qint64 userId, QString pin);
    // These three return the whole reply envelope.
    QCoro::Task<json::object> logout();
    QCoro::Task<json::object> setPin(QString pin);
    QCoro::Task<json::object> changePassword(QString current, QString password);
    // The reply's "message", when it has one.
    QCoro::Task<std::optional<QString>> forgotPassword(QString email);
    QCoro::Task<std::optional<QString>> resetPassword(QString email, QString code, QString password);
    QCoro::Task<QList<json::object>> switchableUsers();

private:
    ApiClient *m_api;
};
