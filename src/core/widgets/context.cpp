#include "core/widgets/context.h"

#include "core/l10n/app_localizations.h"

#include <QGuiApplication>
#include <QWidget>

#include <cstdio>

const AppLocalizations &l10nOf(const QWidget *widget)
{
    return AppLocalizations::forLocale(widget ? widget->locale() : QLocale());
}

void applyLanguage(QWidget *root, const QLocale &locale)
{
    if (!root)
        return;
    root->setLocale(locale);
    root->setLayoutDirection(locale.textDirection());
    if (root->isWindow())
        QGuiApplication::setLayoutDirection(locale.textDirection());
}

void toast(const QWidget *widget, const QString &message, const QList<ToastAction> &actions, bool error)
{
    Toaster::show(widget, message, actions, error ? ToastKind::error : ToastKind::success);
}

namespace {

QString describe(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("unknown failure");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

// TODO: switch to friendlyError once the failure texts are on main.
QString friendlyText(const AppLocalizations &, std::exception_ptr error)
{
    return describe(error);
}

} // namespace

void showError(const QWidget *widget, std::exception_ptr error)
{
    std::fprintf(stdout, "Tavlino error: %s\n", qPrintable(describe(error)));
    std::fflush(stdout);
    Toaster::show(widget, friendlyText(l10nOf(widget), error), {}, ToastKind::error);
}

int widthOf(const QWidget *widget)
{
    return widget ? widget->window()->width() : 0;
}

bool isPhone(const QWidget *widget)
{
    return widthOf(widget) < kPhoneWidth;
}
