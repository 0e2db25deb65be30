/*
 * Turns a failed load's exception into an icon, a title, a message and a retry button. read()
 * rethrows the exception into a plain Failure, and both the wording and the offline test are drawn
 * from that. The base view takes its parts at construction, so paramsFor() builds them before the
 * object exists. The stored exception is read again when the language changes, to renew the texts
 * that were made here.
 */
#include "core/widgets/error_state.h"

#include "core/errors/api_exception.h"
#include "core/errors/friendly_error.h"
#include "core/l10n/app_localizations.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/context.h"
#include "core/widgets/texts.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// What the view needs to know of a failure, read while it is being handled.
struct Failure
{
    bool api = false;
    int status = 0;
    QString message;
    bool unreadable = false;
};

Failure read(const std::exception_ptr &error)
{
    // std::rethrow_exception must not be given a null pointer; no exception reads as a general
    // failure without a message.
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return {true, e.statusCode(), e.message(), e.isUnreadableReply()};
    } catch (...) {
        return {};
    }
}

std::optional<QString> messageOf(const std::exception_ptr &error, const AppLocalizations &l10n)
{
    const Failure failure = read(error);
    // A reply that could not be read is told in the interface language, like being offline.
    if (failure.unreadable)
        return friendlyError(l10n, error);
    if (failure.api && !failure.message.isEmpty())
        return failure.message;
    return std::nullopt;
}

EmptyState::Params paramsFor(const std::exception_ptr &error, const std::function<void()> &onRetry, QWidget *parent)
{
    // The texts come through the parent, as the view itself is not yet constructed.
    const WidgetsTexts texts(l10nOf(parent));
    const bool offline = ErrorState::offline(error);
    auto *retry = new QPushButton(AppIcons::icon(AppIcons::refresh, AppColors::text), texts.errorStateRetry());
    retry->setIconSize(QSize(18, 18));
    AppButtons::secondary(retry);
    QObject::connect(retry, &QPushButton::clicked, retry, [onRetry] {
        if (onRetry)
            onRetry();
    });
    EmptyState::Params params{offline ? AppIcons::wifiOff : AppIcons::errorOutline,
                              offline ? texts.errorStateOfflineTitle() : texts.errorStateTitle(),
                              offline ? std::optional<QString>(texts.errorStateOfflineMessage())
                                      : messageOf(error, l10nOf(parent)),
                              retry};
    return params;
}

} // namespace

bool ErrorState::offline(const std::exception_ptr &error)
{
    const Failure failure = read(error);
    // A default Failure has status 0 too, so api must be tested as well: a plain
    // std::runtime_error reads as {false, 0} and is not offline.
    return failure.api && failure.status == 0;
}

// The base is initialised first and still needs error, so the move into m_error comes after it.
// m_offline then reads m_error, which relies on m_error being declared before m_offline.
ErrorState::ErrorState(std::exception_ptr error, std::function<void()> onRetry, QWidget *parent)
    : EmptyState(paramsFor(error, onRetry, parent), parent), m_error(std::move(error)), m_offline(offline(m_error))
{
}

void ErrorState::changeEvent(QEvent *event)
{
    EmptyState::changeEvent(event);
    if (event->type() == QEvent::LocaleChange)
        retranslate();
}

void ErrorState::retranslate()
{
    const WidgetsTexts texts(l10nOf(this));
    titleLabel()->setText(m_offline ? texts.errorStateOfflineTitle() : texts.errorStateTitle());
    // A message that came from the server is left as it is; only wording made here is replaced.
    if (m_offline && messageLabel())
        messageLabel()->setText(texts.errorStateOfflineMessage());
    else if (read(m_error).unreadable && messageLabel())
        messageLabel()->setText(friendlyError(l10nOf(this), m_error));
    if (auto *retry = qobject_cast<QPushButton *>(action()))
        retry->setText(texts.errorStateRetry());
}
