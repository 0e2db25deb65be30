#pragma once

class AppServices;
class LocaleCubit;
class QWidget;
class SessionCubit;

// What the guest screens reach through the screen tree. Each is none while the screen is not
// (yet) placed in the application's tree.
namespace AuthPage {

SessionCubit *sessionOf(const QWidget *page);
LocaleCubit *localeOf(const QWidget *page);
AppServices *servicesOf(const QWidget *page);

} // namespace AuthPage

#include "features/auth/data/auth_repository.h"

#include <optional>

namespace AuthPage {

// A sign-in service client on the services container's REST client, made for each call;
// none outside the application's tree.
std::optional<AuthRepository> repositoryOf(const QWidget *page);

} // namespace AuthPage

#include <QCoroTask>

#if __has_include("core/errors/uncaught.h")
#include "core/errors/uncaught.h"
#define AUTH_HAS_UNCAUGHT 1
#endif

namespace AuthPage {

// Starts `task` without waiting for it; a failure goes to the application's catch-all handler.
template<typename T>
void detach(QCoro::Task<T> task)
{
#ifdef AUTH_HAS_UNCAUGHT
    Uncaught::detach(std::move(task));
#else
    [](QCoro::Task<T> running) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (...) {
        }
    }(std::move(task));
#endif
}

} // namespace AuthPage
