/*
 * Answers a widget's questions about its surroundings by looking them up on each call and keeping
 * nothing between calls. Language comes from the widget's own locale, the session from the scope
 * that scopeOf finds for it, the width from its window. The permission tests and sessionOf share
 * one lookup and differ only in what a missing session means: false for the former, an exception
 * for the latter.
 */
#include "core/widgets/context.h"

#include "core/auth/session.h"
#include "core/auth/session_cubit.h"
#include "core/errors/friendly_error.h"
#include "core/l10n/app_localizations.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <cstdio>

// A null widget gets the default locale, which applyLanguage sets when its root is a window.
const AppLocalizations &l10nOf(const QWidget *widget)
{
    return AppLocalizations::forLocale(widget ? widget->locale() : QLocale());
}

void applyLanguage(QWidget *root, const QLocale &locale)
{
    if (!root)
        return;
    if (root->isWindow()) {
        // Pages are made before they stand in the window and read the default until then:
        // the window's language is the default first, so every widget is born in it.
        QLocale::setDefault(locale);
        QGuiApplication::setLayoutDirection(locale.textDirection());
    }
    root->setLocale(locale);
    // Set separately because a widget's locale does not change its layout direction.
    root->setLayoutDirection(locale.textDirection());
}

void toast(const QWidget *widget, const QString &message, const QList<ToastAction> &actions, bool error)
{
    Toaster::show(widget, message, actions, error ? ToastKind::error : ToastKind::success);
}

void showError(const QWidget *widget, std::exception_ptr error)
{
    // The failure's own text only: nothing of the session goes to the log.
    std::fprintf(stdout, "Tavlino error: %s\n", qPrintable(errorText(error)));
    // Redirected output is buffered, so without the flush the line could be lost if the process
    // dies soon after.
    std::fflush(stdout);
    Toaster::show(widget, friendlyError(l10nOf(widget), error), {}, ToastKind::error);
}

namespace {

std::optional<Session> activeSession(const QWidget *widget)
{
    const AppScope *scope = scopeOf(widget);
    if (!scope || !scope->sessionCubit())
        return std::nullopt;
    return scope->sessionCubit()->session();
}

} // namespace

Session sessionOf(const QWidget *widget)
{
    if (std::optional<Session> active = activeSession(widget))
        return *std::move(active);
    throw NoActiveSession("no user is signed in");
}

// The returned test compares the holder's generation with the one noted here: taken at 4, it fails
// once the holder reports 5. It also fails if the holder is destroyed, or if nobody was signed in
// at the time of this call.
StillWanted sessionStillStands(const QWidget *widget)
{
    const AppScope *scope = scopeOf(widget);
    SessionCubit *holder = scope ? scope->sessionCubit() : nullptr;
    if (!holder)
        return [] { return true; };
    const bool active = holder->session().has_value();
    return [holder = QPointer<SessionCubit>(holder), generation = holder->generation(), active] {
        return holder && active && holder->generation() == generation && holder->session().has_value();
    };
}

bool can(const QWidget *widget, const QString &key)
{
    const std::optional<Session> active = activeSession(widget);
    return active && active->can(key);
}

bool canAny(const QWidget *widget, const QStringList &keys)
{
    const std::optional<Session> active = activeSession(widget);
    return active && active->canAny(keys);
}

int widthOf(const QWidget *widget)
{
    return widget ? widget->window()->width() : 0;
}

// A null widget counts as width 0, hence as a phone; 699 is a phone, 700 is not.
bool isPhone(const QWidget *widget)
{
    return widthOf(widget) < kPhoneWidth;
}
