#pragma once

#include "core/widgets/toaster.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <exception>

class AppLocalizations;
class QWidget;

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

// The window's width in logical pixels; phone-sized below 700.
int widthOf(const QWidget *widget);
bool isPhone(const QWidget *widget);

inline constexpr int kPhoneWidth = 700;
