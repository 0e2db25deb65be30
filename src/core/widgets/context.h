#pragma once

#include "core/platform/still_wanted.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/toaster.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <exception>
#include <stdexcept>

class AppLocalizations;
class QWidget;
class Session;

// The screen-context helpers: what any widget can ask of the screen tree it sits in.

// The text catalogue of the widget's language. The root's locale reaches every child.
const AppLocalizations &l10nOf(const QWidget *widget);

// Sets the language of a whole tree: its locale and, from it, right-to-left or
// left-to-right layout. On a window it also becomes the application's direction, which
// menus and tooltips follow.
void applyLanguage(QWidget *root, const QLocale &locale);

// A toast with `message` and optional action buttons, in the error look when `error`.
void toast(const QWidget *widget, const QString &message, const QList<ToastAction> &actions = {},
           bool error = false);

// Writes "Tavlino error: " and the failure to standard output, then shows its friendly text
// as an error toast.
void showError(const QWidget *widget, std::exception_ptr error);

// A screen asked for the signed-in session where nobody is signed in.
class NoActiveSession : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// The active session of the application the widget belongs to. Only screens that exist
// while a user is signed in call this; anywhere else it throws NoActiveSession.
Session sessionOf(const QWidget *widget);
// Whether the session signed in now, where the widget stands, still is when asked later: false
// once it has ended or changed hands (a sign-out, an expiry, another cashier). For what comes
// back through a wait the screen's own guards do not see, such as a system dialog's loop: its
// answer must then come to nothing. Always true where no session holder is above the widget.
StillWanted sessionStillStands(const QWidget *widget);
// The permission tests of the active session; false when nobody is signed in (the sign-in
// screens) and for a widget outside the screen tree.
bool can(const QWidget *widget, const QString &key);
bool canAny(const QWidget *widget, const QStringList &keys);

// The window's width in logical pixels; phone-sized below 700.
int widthOf(const QWidget *widget);
bool isPhone(const QWidget *widget);

inline constexpr int kPhoneWidth = 700;
