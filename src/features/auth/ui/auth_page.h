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

#include "core/auth/auth_repository.h"

#include <optional>

namespace AuthPage {

// A sign-in service client on the services container's REST client, made for each call;
// none outside the application's tree.
std::optional<AuthRepository> repositoryOf(const QWidget *page);

} // namespace AuthPage

